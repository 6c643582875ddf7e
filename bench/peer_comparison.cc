/*
 * Types the same keys into Tabulith, an optional floor program and an optional peer, and reports
 * CPU and bytes per key with their ratios. For each session comparePeers prepares the directories,
 * lets runSideBySide do the typing once per round, and pools the rounds' samples into one
 * PeerSessionResult. printPeerComparison then works from those results alone, through the median,
 * mean and ratio helpers. A program that could not run keeps its error in its PeerRun, and the
 * tables show that instead of figures.
 */
#include "peer_comparison.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo_target.h"

namespace tabulith {

namespace {

// Walks PATH as the later start by bare name does, so a missing peer is known before any session
// begins.
bool installed(const char* program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The bound is inclusive, and the last entry ends the loop by pushing start past the size. With
  // "/bin:/usr" (9 characters) start goes 0, 5, then 10, which stops it.
  while (start <= rest.size()) {
    size_t colon = rest.find(':', start);
    if (colon == std::string::npos) colon = rest.size();
    std::string candidate = rest.substr(start, colon - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

// A directory of its own under `parent` with a fresh demo DUNE2.EXE, for
// one program's run, so that one program's edits (there should be none)
// never reach another.
bool freshDirectory(const std::string& parent, const char* name, std::string& directory, std::string& error) {
  directory = parent + "/" + name;
  // A directory that already exists is accepted, and the image is written into it again.
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "mkdir " + directory + ": " + std::strerror(errno);
    return false;
  }
  DemoTarget image;
  return image.writeTo(directory, true, error);
}

// The file goes first because rmdir removes only an empty directory. Results are ignored, as
// freshDirectory copes with one left behind.
void removeFreshDirectory(const std::string& directory) {
  ::unlink((directory + "/DUNE2.EXE").c_str());
  ::rmdir(directory.c_str());
}

// nth_element places only the middle value, which is cheaper than a full sort, and works on a copy
// so the samples keep their key order. With an even count the upper of the two middle values is
// taken: 1000, 2000, 3000 and 4000 ns give index 2, so 3.0 us.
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

// A floor of 0, as a run without samples gives, yields 0 instead of a division by zero.
double ratio(double value, double floor) { return floor > 0 ? value / floor : 0; }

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
    // Both sides need a completed run, otherwise the quotient would compare against a median of
    // nothing.
    if (!result.tabulith.ran || !result.peerRan) continue;
    double peer = medianCpuUs(result.peer);
    if (peer > 0) worst = std::max(worst, medianCpuUs(result.tabulith) / peer);
  }
  return worst;
}

}  // namespace

PeerComparison comparePeers(const std::string& binary, const std::string& floorBinary, const std::string& directory,
                            const std::vector<std::string>& ownSession, const CpuPinning& pinning) {
  PeerComparison comparison;
  comparison.measuredCpu = pinning.measuredCpu();
  comparison.peerInstalled = installed(peerProgram);
  std::vector<PeerSession> sessions = peerSessions();
  // The benchmark's own session is appended last and gets a single round, so its samples come from
  // one set of processes.
  sessions.push_back({"the benchmark's own session, browsing keys", {}, browsingKeys(ownSession), true, false, 1});
  for (const PeerSession& session : sessions) {
    // The three runs start out with ran false, so any program left out below is reported as not
    // run.
    PeerSessionResult result{session, {}, {}, {}, false};
    const bool withPeer = session.peerToo && comparison.peerInstalled;
    std::string error;
    std::string tabulithDirectory;
    std::string peerDirectory;
    std::vector<PeerProgram> programs;
    // The floor reads no file: it runs in the parent directory.
    if (!floorBinary.empty()) programs.push_back({{floorBinary}, directory});
    // Tabulith's index depends on whether the floor was added: 1 with it, 0 without. The peer,
    // when present, is always the next one, and the results are picked out by these positions
    // after the rounds.
    const size_t tabulithAt = programs.size();
    // The peer's directory is made only when the peer takes part. A failure ends the whole
    // comparison, but sessions already finished stay in the result and are still printed.
    if (!freshDirectory(directory, "tabulith", tabulithDirectory, error) ||
        (withPeer && !freshDirectory(directory, "peer", peerDirectory, error))) {
      comparison.error = error;
      break;
    }
    programs.push_back({{binary}, tabulithDirectory});
    if (withPeer) programs.push_back({{peerProgram, "DUNE2.EXE"}, peerDirectory});

    // Setup keys are typed like the others, to bring each program to the state the session starts
    // from; their samples are dropped after each round.
    std::vector<std::string> keys = session.setup;
    keys.insert(keys.end(), session.keys.begin(), session.keys.end());
    std::vector<PeerRun> runs(programs.size());
    for (int round = 0; round < session.rounds; ++round) {
      std::vector<PeerRun> roundRuns = runSideBySide(programs, keys, pinning);
      for (size_t p = 0; p < programs.size(); ++p) {
        PeerRun& run = roundRuns[p];
        // One failed round settles the matter for that program: its failed run stays in place with
        // its error, and later rounds are not merged into it.
        if (round > 0 && !runs[p].ran) continue;
        if (run.ran) {
          // A run with ran set has one sample per key, so the setup samples are exactly the first
          // ones and the erase stays in range. With 2 setup keys and 10 measured ones, each round
          // yields 12 samples and keeps 10, so three rounds pool 30.
          run.samples.erase(run.samples.begin(), run.samples.begin() + static_cast<long>(session.setup.size()));
          // Earlier rounds' samples go in front, keeping the pool in round order; in the first
          // round there are none to insert.
          run.samples.insert(run.samples.begin(), runs[p].samples.begin(), runs[p].samples.end());
        }
        // A failed run also lands here, replacing what was pooled, so ran and error always
        // describe the latest round that counted.
        runs[p] = std::move(run);
      }
    }
    if (!floorBinary.empty()) result.floor = std::move(runs[0]);
    result.tabulith = std::move(runs[tabulithAt]);
    if (withPeer) {
      result.peer = std::move(runs[tabulithAt + 1]);
      result.peerRan = result.peer.ran;
    }
    // Removed after every session, so the next one starts from a newly written image.
    removeFreshDirectory(tabulithDirectory);
    if (withPeer) removeFreshDirectory(peerDirectory);
    comparison.sessions.push_back(std::move(result));
  }
  return comparison;
}

void printPeerComparison(const PeerComparison& comparison) {
  std::printf("\nBeside a peer: the same keys into the real executables, each on its own 80x25 pty,\n"
              "key by key in turn, ");
  if (comparison.measuredCpu >= 0) {
    std::printf("all on CPU %d\n", comparison.measuredCpu);
  } else {
    std::printf("on any CPU\n");
  }
  if (!comparison.error.empty()) std::printf("  (stopped early: %s)\n", comparison.error.c_str());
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
    // Three cases: the peer ran, it was tried and failed (its error is printed), or it was never
    // tried for this session, which gives dashes.
    if (result.peerRan) {
      std::printf(" %9.1f %9.1f %8.1f %6.2fx\n", medianCpuUs(result.peer), meanCpuUs(result.peer),
                  meanBytes(result.peer), medianCpuUs(result.tabulith) / medianCpuUs(result.peer));
    } else if (result.session.peerToo && comparison.peerInstalled) {
      std::printf("  peer not run: %s\n", result.peer.error.c_str());
    } else {
      std::printf(" %9s %9s %8s %7s\n", "-", "-", "-", "-");
    }
  }
  std::printf("  keys: measured on each program, over the session's rounds (three, five for the mixed\n"
              "  session, one for the benchmark's own; each on fresh processes); CPU in us per key: growth\n"
              "  of each process's scheduler runtime (/proc/<pid>/schedstat) from just before a key until\n"
              "  the program sleeps again; bytes: sent to the terminal per key; CPU x: Tabulith's median\n"
              "  over the peer's\n");
  const double worst = worstCpuRatio(comparison);
  // Zero means that no session could be compared with the peer, so no verdict is printed.
  if (worst > 0) {
    // Lower is better, and the costliest session decides: 30 us against the peer's 200 us is
    // 0.15x, within the 0.20x goal.
    std::printf("  %s  CPU per key against %s, the dearest session %8.2fx   goal <= %.2fx\n",
                worst <= goalPeerCpuRatio ? "PASS" : "FAIL", peerProgram, worst, goalPeerCpuRatio);
  }

  std::printf("\nAgainst the floor: the same keys, in the same turns, into a program that only answers\n"
              "each with one write() and reads the next with one read() (tabulith_floor)\n");
  std::printf("  %-44s %9s %10s %10s %10s %10s %10s\n", "session", "floor med", "floor mean", "Tabulith", "(mean)",
              peerProgram, "(mean)");
  for (const PeerSessionResult& result : comparison.sessions) {
    // Every figure in this table is a multiple of the floor's, so without a floor run the whole
    // row is skipped, even when Tabulith ran.
    if (!result.floor.ran) {
      std::printf("  %-44s floor not run: %s\n", result.session.name.c_str(), result.floor.error.c_str());
      continue;
    }
    const double floorMedian = medianCpuUs(result.floor);
    const double floorMean = meanCpuUs(result.floor);
    std::printf("  %-44s %9.1f %10.1f", result.session.name.c_str(), floorMedian, floorMean);
    if (result.tabulith.ran) {
      std::printf(" %9.2fx %9.2fx", ratio(medianCpuUs(result.tabulith), floorMedian),
                  ratio(meanCpuUs(result.tabulith), floorMean));
    } else {
      std::printf(" %10s %10s", "-", "-");
    }
    if (result.peerRan) {
      std::printf(" %9.2fx %9.2fx\n", ratio(medianCpuUs(result.peer), floorMedian),
                  ratio(meanCpuUs(result.peer), floorMean));
    } else {
      std::printf(" %10s %10s\n", "-", "-");
    }
  }
  std::printf("  the floor's CPU in us per key, measured as the others'; each program's median over the\n"
              "  floor's median (and mean over mean) on the same keys\n");
  for (const PeerSessionResult& result : comparison.sessions) {
    // Only sessions marked with floorGoal are judged, and only when both runs completed. Medians
    // of 12 us and 8 us give 1.50x, which still passes because the goal is inclusive.
    if (!result.session.floorGoal || !result.floor.ran || !result.tabulith.ran) continue;
    const double multiple = ratio(medianCpuUs(result.tabulith), medianCpuUs(result.floor));
    std::printf("  %s  CPU per key against the floor, %-22s %6.2fx   goal <= %.2fx\n",
                multiple <= goalFloorCpuRatio ? "PASS" : "FAIL", result.session.name.c_str(), multiple,
                goalFloorCpuRatio);
  }
}

}  // namespace tabulith
