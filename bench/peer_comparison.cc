#include "peer_comparison.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "demo_target.h"

namespace tabulith {

namespace {

bool installed(const char* program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= rest.size()) {
    size_t colon = rest.find(':', start);
    if (colon == std::string::npos) colon = rest.size();
    std::string candidate = rest.substr(start, colon - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

// A fresh demo file for every run, so one program's edits (there should be
// none) never reach the next.
PeerRun runFresh(const std::vector<std::string>& argv, const std::string& directory, const PeerSession& session,
                 std::string& error) {
  DemoTarget image;
  if (!image.writeTo(directory, true, error)) return PeerRun{false, error, {}, 0};
  std::vector<std::string> keys = session.setup;
  keys.insert(keys.end(), session.keys.begin(), session.keys.end());
  PeerRun run = runOnPseudoTerminal(argv, directory, keys);
  if (run.ran) run.samples.erase(run.samples.begin(), run.samples.begin() + static_cast<long>(session.setup.size()));
  return run;
}

double medianCpuUs(const PeerRun& run) {
  if (run.samples.empty()) return 0;
  std::vector<int64_t> cpu;
  for (const PeerKeySample& sample : run.samples) cpu.push_back(sample.cpuNs);
  std::nth_element(cpu.begin(), cpu.begin() + static_cast<long>(cpu.size() / 2), cpu.end());
  return static_cast<double>(cpu[cpu.size() / 2]) / 1e3;
}

double meanCpuUs(const PeerRun& run) {
  if (run.samples.empty()) return 0;
  double sum = 0;
  for (const PeerKeySample& sample : run.samples) sum += static_cast<double>(sample.cpuNs);
  return sum / static_cast<double>(run.samples.size()) / 1e3;
}

double meanBytes(const PeerRun& run) {
  if (run.samples.empty()) return 0;
  double sum = 0;
  for (const PeerKeySample& sample : run.samples) sum += static_cast<double>(sample.bytes);
  return sum / static_cast<double>(run.samples.size());
}

// The largest of Tabulith's median CPU per key over the peer's, over the
// sessions the peer ran; 0 when it ran none.
double worstCpuRatio(const PeerComparison& comparison) {
  double worst = 0;
  for (const PeerSessionResult& result : comparison.sessions) {
    if (!result.tabulith.ran || !result.peerRan) continue;
    double peer = medianCpuUs(result.peer);
    if (peer > 0) worst = std::max(worst, medianCpuUs(result.tabulith) / peer);
  }
  return worst;
}

}  // namespace

PeerComparison comparePeers(const std::string& binary, const std::string& directory,
                            const std::vector<std::string>& ownSession) {
  PeerComparison comparison;
  comparison.peerInstalled = installed(peerProgram);
  std::vector<PeerSession> sessions = peerSessions();
  sessions.push_back({"the benchmark's own session, browsing keys", {}, browsingKeys(ownSession)});
  for (const PeerSession& session : sessions) {
    PeerSessionResult result{session, {}, {}, false};
    std::string error;
    result.tabulith = runFresh({binary}, directory, session, error);
    if (session.peerToo && comparison.peerInstalled) {
      result.peer = runFresh({peerProgram, "DUNE2.EXE"}, directory, session, error);
      result.peerRan = result.peer.ran;
    }
    comparison.sessions.push_back(std::move(result));
  }
  return comparison;
}

void printPeerComparison(const PeerComparison& comparison) {
  std::printf("\nBeside a peer: the same keys into the real executables, each on its own 80x25 pty\n");
  if (!comparison.peerInstalled) {
    std::printf("  (%s is not installed: Tabulith's figures only; apt-get install %s)\n", peerProgram, peerProgram);
  }
  std::printf("  %-44s %5s %9s %9s %8s %9s %9s %8s %7s\n", "session", "keys", "CPU med", "CPU mean", "bytes",
              "peer med", "peer mean", "bytes", "CPU x");
  for (const PeerSessionResult& result : comparison.sessions) {
    if (!result.tabulith.ran) {
      std::printf("  %-44s not run: %s\n", result.session.name.c_str(), result.tabulith.error.c_str());
      continue;
    }
    std::printf("  %-44s %5zu %9.1f %9.1f %8.1f", result.session.name.c_str(), result.tabulith.samples.size(),
                medianCpuUs(result.tabulith), meanCpuUs(result.tabulith), meanBytes(result.tabulith));
    if (result.peerRan) {
      std::printf(" %9.1f %9.1f %8.1f %6.2fx\n", medianCpuUs(result.peer), meanCpuUs(result.peer),
                  meanBytes(result.peer), medianCpuUs(result.tabulith) / medianCpuUs(result.peer));
    } else if (result.session.peerToo && comparison.peerInstalled) {
      std::printf("  peer not run: %s\n", result.peer.error.c_str());
    } else {
      std::printf(" %9s %9s %8s %7s\n", "-", "-", "-", "-");
    }
  }
  std::printf("  CPU in us per key: growth of each process's scheduler runtime (/proc/<pid>/schedstat)\n"
              "  from just before a key until the program sleeps again; bytes: sent to the terminal\n"
              "  per key; CPU x: Tabulith's median over the peer's\n");
  const double worst = worstCpuRatio(comparison);
  if (worst > 0) {
    std::printf("  %s  CPU per key against %s, the dearest session %8.2fx   goal <= %.2fx\n",
                worst <= goalPeerCpuRatio ? "PASS" : "FAIL", peerProgram, worst, goalPeerCpuRatio);
  }
}

}  // namespace tabulith
