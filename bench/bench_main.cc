// tabulith_bench: drives the real terminal console of Tabulith through a
// pseudo-terminal with a scripted session of key presses and reports the
// CPU time, terminal bytes and file calls per key, the time to the first
// frame and the peak memory. Not a test: it fails nothing, and its exit
// status is 0 unless the harness itself broke.
//
//   tabulith_bench [--keys N] [--no-executable] [--no-peer] [--no-pin] [--samples FILE]
//
// --samples writes one line a key to FILE: its number, kind, bytes, CPU,
// the floor's CPU and file calls, for a closer look than the report's
// (each key's number is also its place among the profiler dumps cut at
// MeasuredConsole::keyBegins, the first dump being the start-up).
// --no-pin lets the measured programs run on any CPU.
//
// The program runs in this process, on the slave side of the pty, exactly
// as main() runs it. Beside it, in a child process on a pty of its own,
// runs the floor (floor_program.h): one read() and one write() a key, the
// least any terminal program can do, the measure the CPU figures are
// given against. A forked feeder process writes the demo DUNE2.EXE, builds
// the key script, reads everything both send and types each key into the
// program and then into the floor, each time once it is waiting for it; so
// none of the feeder's work is counted, and the program and the floor
// take each key within a millisecond of each other, on the same CPU
// (cpu_pinning.h). Afterwards the real tabulith executable is run on a
// fresh pty for its own start-up time and peak memory, and short sessions
// are typed into the executables of Tabulith, the floor and hexedit side
// by side (peer_comparison.h).

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "bench_report.h"
#include "cpu_pinning.h"
#include "demo_target.h"
#include "executable_run.h"
#include "floor_session.h"
#include "image_comparison.h"
#include "key_feeder.h"
#include "key_script.h"
#include "measured_session.h"
#include "peer_comparison.h"
#include "pseudo_terminal.h"
#include "support/terminal_stream.h"

#ifndef TABULITH_BINARY
#define TABULITH_BINARY ""
#endif
#ifndef TABULITH_FLOOR
#define TABULITH_FLOOR ""
#endif

namespace tabulith {
namespace {

// Keys typed into the real executable: enough rounds for every editor in
// both tables.
constexpr size_t executableKeys = 1200;

struct Options {
  size_t keys = 10000;
  bool executable = true;
  bool peer = true;
  bool pin = true;
  std::string samplesPath;
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--keys" && i + 1 < argc) {
      long keys = std::strtol(argv[++i], nullptr, 10);
      if (keys < 1) return false;
      options.keys = static_cast<size_t>(keys);
    } else if (arg == "--no-executable") {
      options.executable = false;
    } else if (arg == "--no-peer") {
      options.peer = false;
    } else if (arg == "--no-pin") {
      options.pin = false;
    } else if (arg == "--samples" && i + 1 < argc) {
      options.samplesPath = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

std::string fileSystemName(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return "an unknown file system";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x01021994:
      return "tmpfs";
    case 0x794C7630:
      return "overlayfs";
    case 0x9123683E:
      return "btrfs";
    case 0x58465342:
      return "xfs";
    default: {
      char name[40];
      std::snprintf(name, sizeof name, "file system 0x%lx", static_cast<unsigned long>(fs.f_type));
      return name;
    }
  }
}

constexpr const char* programRecord = "feeder.rec";
constexpr const char* floorFeederRecord = "feeder-floor.rec";
constexpr const char* floorRecord = "floor.rec";

void removeDirectory(const std::string& directory) {
  for (const char* name : {"DUNE2.EXE", programRecord, floorFeederRecord, floorRecord}) {
    ::unlink((directory + "/" + name).c_str());
  }
  ::rmdir(directory.c_str());
}

// The feeder process: writes the demo file, builds the script, tells its
// length through `goFd` (0 if the file could not be written) and types it
// into the program and the floor, key by key in turn.
[[noreturn]] void runFeeder(const std::string& directory, size_t minimumKeys, const FeedTarget& program,
                            const FeedTarget& floor, int goFd, const CpuPinning& pinning) {
  pinning.pinHelper();
  DemoTarget image;
  std::string why;
  std::vector<ScriptedKey> keys;
  if (image.writeTo(directory, true, why)) keys = buildSession(image, minimumKeys);
  uint32_t count = static_cast<uint32_t>(keys.size());
  writeAll(goFd, &count, sizeof count);
  ::close(goFd);
  if (count == 0) ::_exit(1);
  std::vector<FeederRecord> records;
  feedKeys({program, floor}, keys, records);
  const bool saved = saveRecord(records[0], directory + "/" + programRecord) &&
                     saveRecord(records[1], directory + "/" + floorFeederRecord);
  ::_exit(saved ? 0 : 1);
}

// The floor's process: waits for the number of keys on `goFd`, answers
// them on `slave` and leaves its figures in the directory.
[[noreturn]] void runFloor(const std::string& directory, int slave, int readyFd, int goFd) {
  uint32_t count = 0;
  ssize_t got;
  do {
    got = ::read(goFd, &count, sizeof count);
  } while (got < 0 && errno == EINTR);
  ::close(goFd);
  if (got != sizeof count || count == 0) ::_exit(1);
  std::vector<uint32_t> cpuNs;
  cpuNs.reserve(count);
  FloorSession session;
  runFloorSession(slave, readyFd, count, cpuNs, session);
  char over[9] = {sessionOver};
  for (int i = 0; i < 8; ++i) over[1 + i] = static_cast<char>((session.totalBytes >> (8 * i)) & 0xFF);
  writeAll(readyFd, over, sizeof over);
  ::_exit(saveFloorSession(session, cpuNs, directory + "/" + floorRecord) ? 0 : 1);
}

// The monotonic time at which the master side had received `bytes` bytes.
int64_t arrivalOf(const FeederRecord& record, uint64_t bytes) {
  for (const OutputChunk& chunk : record.chunks) {
    if (chunk.totalBytes >= bytes) return chunk.monotonicNs;
  }
  return 0;
}

// What went wrong between a program and its feeder, added to `failures`.
void checkFed(const char* who, const FeederRecord& record, bool recordLoaded, uint32_t keyCount, size_t samples,
              uint64_t totalBytes, std::vector<std::string>& failures) {
  const std::string prefix = std::string(who) + ": ";
  if (!recordLoaded) {
    failures.push_back(prefix + "the feeder left no record");
    return;
  }
  if (!record.error.empty()) failures.push_back(prefix + "feeder: " + record.error);
  if (record.keysSent != keyCount) {
    failures.push_back(prefix + "the feeder sent " + std::to_string(record.keysSent) + " of " +
                       std::to_string(keyCount) + " keys");
  }
  if (samples + 1 != keyCount) {
    failures.push_back(prefix + "read " + std::to_string(samples + 1) + " keys, the script holds " +
                       std::to_string(keyCount));
  }
  if (record.output.size() != totalBytes) {
    failures.push_back(prefix + "the master side got " + std::to_string(record.output.size()) + " bytes, " +
                       std::to_string(totalBytes) + " were sent");
  }
}

int runBenchmark(const Options& options) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tabulith-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    std::fprintf(stderr, "tabulith_bench: mkdtemp %s: %s\n", pattern.c_str(), std::strerror(errno));
    return 1;
  }
  const std::string directory = name.data();
  // The program in this process and the floor in its child on one CPU.
  const CpuPinning pinning(options.pin);
  pinning.pinMeasured();

  // The program's terminal and the floor's, a ready pipe from each to the
  // feeder, the script's length from the feeder, and on to the floor.
  PseudoTerminal pty;
  PseudoTerminal floorPty;
  std::string error;
  int readyPipe[2] = {-1, -1};
  int floorReadyPipe[2] = {-1, -1};
  int goPipe[2] = {-1, -1};
  int floorGoPipe[2] = {-1, -1};
  if (!openPseudoTerminal(pty, error) || !openPseudoTerminal(floorPty, error) || ::pipe2(readyPipe, O_CLOEXEC) != 0 ||
      ::pipe2(floorReadyPipe, O_CLOEXEC) != 0 || ::pipe2(goPipe, O_CLOEXEC) != 0 ||
      ::pipe2(floorGoPipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "tabulith_bench: %s\n", error.empty() ? std::strerror(errno) : error.c_str());
    removeDirectory(directory);
    return 1;
  }
  std::fflush(stdout);
  const pid_t floor = ::fork();
  if (floor == 0) {
    for (int fd : {pty.master, pty.slave, floorPty.master, readyPipe[0], readyPipe[1], floorReadyPipe[0], goPipe[0],
                   goPipe[1], floorGoPipe[1]}) {
      ::close(fd);
    }
    runFloor(directory, floorPty.slave, floorReadyPipe[1], floorGoPipe[0]);
  }
  const pid_t feeder = floor < 0 ? -1 : ::fork();
  if (feeder == 0) {
    for (int fd :
         {pty.slave, floorPty.slave, readyPipe[1], floorReadyPipe[1], goPipe[0], floorGoPipe[0], floorGoPipe[1]}) {
      ::close(fd);
    }
    runFeeder(directory, options.keys, {pty.master, readyPipe[0], static_cast<int>(::getppid())},
              {floorPty.master, floorReadyPipe[0], static_cast<int>(floor)}, goPipe[1], pinning);
  }
  for (int fd : {pty.master, floorPty.master, floorPty.slave, readyPipe[0], floorReadyPipe[0], floorReadyPipe[1],
                 goPipe[1], floorGoPipe[0]}) {
    ::close(fd);
  }
  if (floor < 0 || feeder < 0) {
    std::perror("tabulith_bench: fork");
    if (floor > 0) ::kill(floor, SIGKILL);
    removeDirectory(directory);
    return 1;
  }

  uint32_t keyCount = 0;
  ssize_t got;
  do {
    got = ::read(goPipe[0], &keyCount, sizeof keyCount);
  } while (got < 0 && errno == EINTR);
  ::close(goPipe[0]);
  int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (got != sizeof keyCount) keyCount = 0;
  writeAll(floorGoPipe[1], &keyCount, sizeof keyCount);
  ::close(floorGoPipe[1]);
  if (keyCount < 2 || directoryFd < 0) {
    std::fprintf(stderr, "tabulith_bench: the feeder could not write the demo DUNE2.EXE in %s\n", directory.c_str());
    ::waitpid(feeder, nullptr, 0);
    ::waitpid(floor, nullptr, 0);
    removeDirectory(directory);
    return 1;
  }

  // The sample table is touched before the program starts, so that its
  // pages count as the harness's.
  std::vector<KeySample> samples(keyCount);
  samples.clear();
  std::string redrawBuffer;
  redrawBuffer.reserve(16384);
  MeasuredSession session;
  runMeasuredSession(pty.slave, readyPipe[1], directoryFd, samples, redrawBuffer, session);

  // Tell the feeder how many bytes to wait for, then collect what it saw.
  char over[9] = {sessionOver};
  for (int i = 0; i < 8; ++i) over[1 + i] = static_cast<char>((session.totalBytes >> (8 * i)) & 0xFF);
  writeAll(readyPipe[1], over, sizeof over);
  ::close(readyPipe[1]);
  ::waitpid(feeder, nullptr, 0);
  ::waitpid(floor, nullptr, 0);
  ::close(pty.slave);
  // From here on this process only runs and watches others.
  pinning.pinHelper();
  ::close(directoryFd);
  FeederRecord record;
  const bool recordLoaded = loadRecord(record, directory + "/" + programRecord);
  FeederRecord floorFed;
  const bool floorFedLoaded = loadRecord(floorFed, directory + "/" + floorFeederRecord);
  std::vector<uint32_t> floorCpu;
  FloorSession floorSession;
  const bool floorLoaded = loadFloorSession(floorSession, floorCpu, directory + "/" + floorRecord);

  // The same script again, for the kinds of the keys.
  DemoTarget image;
  std::vector<ScriptedKey> keys = buildSession(image, options.keys);

  std::vector<std::string> failures;
  if (session.harnessFailed) failures.push_back("the measured console failed " + session.error);
  if (session.status != exitDone) failures.push_back("the program ended with status " + std::to_string(session.status));
  if (keys.size() != keyCount) {
    failures.push_back("the script holds " + std::to_string(keys.size()) + " keys, the feeder's " +
                       std::to_string(keyCount));
  }
  checkFed("Tabulith", record, recordLoaded, keyCount, samples.size(), session.totalBytes, failures);
  if (!floorLoaded) failures.push_back("the floor left no record");
  if (floorSession.failed) failures.push_back("the floor: " + floorSession.error);
  checkFed("the floor", floorFed, floorFedLoaded, keyCount, floorCpu.size(), floorSession.totalBytes, failures);

  BenchResults results(session, samples, keys);
  results.fileSystem = fileSystemName(directory);
  results.imageSize = image.bytes().size();
  results.keysSentAwake = record.keysSentAwake;
  results.firstFrameArrivedNs = arrivalOf(record, session.firstFrameBytes);
  TerminalStream replay;
  std::string_view output = record.output;
  size_t firstFrameEnd = std::min<size_t>(session.firstFrameBytes, output.size());
  replay.feed(output.substr(0, firstFrameEnd));
  results.firstFrameWhole = replay.sentCells() == VirtualScreen::cellCount && replay.shows(session.firstFrame);
  replay.feed(output.substr(firstFrameEnd));
  results.finalScreenMatches = replay.shows(session.finalScreen);
  results.image = compareWithImage(directory + "/DUNE2.EXE", image);

  results.floorCpuNs = &floorCpu;
  results.measuredCpu = pinning.measuredCpu();

  results.executableWanted = options.executable;
  if (options.executable && failures.empty()) {
    std::string why;
    if (std::string(TABULITH_BINARY).empty()) {
      results.executable.error = "built without the path of the tabulith executable";
    } else if (DemoTarget fresh; fresh.writeTo(directory, true, why)) {
      results.executable = runExecutable(TABULITH_BINARY, directory, buildSession(fresh, executableKeys));
    } else {
      results.executable.error = why;
    }
  }
  PeerComparison peers;
  if (options.peer && failures.empty() && !std::string(TABULITH_BINARY).empty()) {
    std::vector<std::string> ownSession;
    for (const ScriptedKey& key : keys) ownSession.push_back(key.bytes);
    peers = comparePeers(TABULITH_BINARY, TABULITH_FLOOR, directory, ownSession, pinning);
  }
  removeDirectory(directory);

  if (!failures.empty()) {
    for (const std::string& failure : failures) std::fprintf(stderr, "tabulith_bench: %s\n", failure.c_str());
    return 1;
  }
  printReport(results);
  if (options.peer) printPeerComparison(peers);
  if (!options.samplesPath.empty() && !writeSamples(results, options.samplesPath)) {
    std::fprintf(stderr, "tabulith_bench: cannot write %s: %s\n", options.samplesPath.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tabulith

int main(int argc, char** argv) {
  tabulith::Options options;
  if (!tabulith::parseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: tabulith_bench [--keys N] [--no-executable] [--no-peer] [--no-pin] [--samples FILE]\n");
    return 2;
  }
  return tabulith::runBenchmark(options);
}
