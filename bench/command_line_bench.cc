// tabulith_cli_bench: the command line on 1,000 game files, against the
// cost of only reading their two tables. Not a test: it fails nothing, and
// its exit status is 0 unless the harness itself broke.
//
//   tabulith_cli_bench [--files N] [--no-executable] [--rounds N] [--spawn-only]
//                      [--binary PATH]
//
// It writes N demo files (each with its own value in one field) into a
// temporary directory, then times, over all of them:
//
//   the limit      open, one pread of the 4,260 table bytes, close; and for a
//                  writer also one pwrite of them and an fdatasync;
//   dump           --format json and text, in this process, output kept in memory;
//   diff           file i against file i + 1, --format json;
//   apply          a patch of 12 changes, under the lock, written and synced;
//   the executable the same commands as processes (fork, exec, the lot),
//                  output to /dev/null.
//
// Then, beside /bin/true: the CPU (user and system, from wait4) of single
// runs of the executable started by posix_spawn, each command's runs
// interleaved with as many of /bin/true, in rounds; the median over the
// rounds of the command's CPU over true's. The cases: get; diff and
// apply --dry-run of 1 and of 1,000 changed fields; import --dry-run of a
// whole units CSV. --spawn-only leaves out everything before; --binary
// PATH runs another build's executable there.
//
// Wall time gives the files per second; the process's CPU time is shown
// beside it, since an apply mostly waits for the disk. File calls per file
// are counted through the FileIo interface (each normally one system call).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "counting_file.h"
#include "demo_target.h"
#include "schema/section_catalog.h"
#include "support/command_run.h"
#include "support/modded_demo.h"
#include "support/temp_dir.h"
#include "target/posix_file.h"

#ifndef TABULITH_BINARY
#define TABULITH_BINARY ""
#endif

extern char** environ;

namespace tabulith {
namespace {

struct Options {
  int files = 1000;
  bool executable = true;
  int rounds = 15;
  bool spawnOnly = false;
  // The executable run beside /bin/true (another build's, to compare).
  std::string binary = TABULITH_BINARY;
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      options.files = std::atoi(argv[++i]);
      if (options.files < 2) return false;
    } else if (arg == "--no-executable") {
      options.executable = false;
    } else if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::atoi(argv[++i]);
      if (options.rounds < 1) return false;
    } else if (arg == "--binary" && i + 1 < argc) {
      options.binary = argv[++i];
    } else if (arg == "--spawn-only") {
      options.spawnOnly = true;
    } else {
      return false;
    }
  }
  return true;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// User and system CPU of this process, or of its ended children.
double cpuSeconds(bool children) {
  rusage usage{};
  ::getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  bool failed = false;
};

// Runs `each` for every file number and times the whole batch; the CPU is
// this process's, or that of the processes it ran.
Timing timeBatch(int files, const std::function<bool(int)>& each, bool children = false) {
  Timing timing;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuSeconds(children);
  for (int i = 0; i < files; ++i) timing.failed = !each(i) || timing.failed;
  timing.cpuSeconds = cpuSeconds(children) - cpuStart;
  timing.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return timing;
}

// The floor: the system calls that any reader (and writer) of the two
// tables of a file needs, and nothing else.
bool readTablesOnly(const std::string& path, bool write) {
  const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> tables(static_cast<size_t>(tablesEnd() - tablesBegin()));
  bool ok = ::pread(fd, tables.data(), tables.size(), tablesBegin()) == static_cast<ssize_t>(tables.size());
  if (ok && write) {
    ok = ::pwrite(fd, tables.data(), tables.size(), tablesBegin()) == static_cast<ssize_t>(tables.size()) &&
         ::fdatasync(fd) == 0;
  }
  return ::close(fd) == 0 && ok;
}

// Runs the real executable with `args`, output to /dev/null; its exit status.
int runExecutable(const std::vector<std::string>& args, const std::string& directory) {
  std::vector<char*> argv;
  std::string binary = TABULITH_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// One run of `binary` with `args` (argv[0] is `binary`), started by
// posix_spawn in `directory` with its output to /dev/null: the CPU it took
// in seconds, or -1 when it did not end with status `expected`.
double spawnedCpu(const std::string& binary, const std::vector<std::string>& args, const std::string& directory,
                  int expected) {
  std::vector<std::string> copies = args;
  std::string program = binary;
  std::vector<char*> argv{program.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != expected) return -1;
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct SpawnCase {
  std::string what;
  std::vector<std::string> args;
  int expected;
};

// Each case beside /bin/true: in every round, `runsPerRound` runs of the
// case each followed by one of true; the round's ratio is the case's CPU
// over true's. Prints the medians over the rounds.
void runBesideTrue(const std::vector<SpawnCase>& cases, const std::string& binary, const std::string& directory,
                   int rounds) {
  constexpr int runsPerRound = 10;
  std::printf("\n  %-44s %10s %10s %9s\n", "the executable beside /bin/true (CPU)", "us a run", "true us", "x true");
  for (const SpawnCase& c : cases) {
    std::vector<double> ratios, own, floor;
    bool failed = false;
    for (int round = 0; round < rounds; ++round) {
      double command = 0, truth = 0;
      for (int run = 0; run < runsPerRound; ++run) {
        const double cpu = spawnedCpu(binary, c.args, directory, c.expected);
        failed = failed || cpu < 0;
        command += cpu;
        truth += spawnedCpu("/bin/true", {}, directory, 0);
      }
      ratios.push_back(command / truth);
      own.push_back(command / runsPerRound * 1e6);
      floor.push_back(truth / runsPerRound * 1e6);
    }
    std::printf("  %-44s %10.0f %10.0f %8.2fx%s\n", c.what.c_str(), median(own), median(floor), median(ratios),
                failed ? "  (some runs FAILED)" : "");
  }
}

// The demo with the first `count` number fields of the tables (Units
// first, in record and field order) one more in their first byte.
DemoTarget demoFieldsApart(int count) {
  DemoTarget demo;
  for (int32_t section = 0; section < sectionCount && count > 0; ++section) {
    const SectionDef& def = sectionTable[section];
    for (int32_t record = 0; record < def.recordCount && count > 0; ++record) {
      for (int32_t field = 0; field < def.fieldCount && count > 0; ++field) {
        const FieldType type = def.fields[field].type;
        if (type != FieldType::singleByte && type != FieldType::doubleByte) continue;
        const int32_t offset = fieldFileOffset({section, record, field});
        demo.setByte(offset, static_cast<uint8_t>(demo.byteAt(offset) + 1));
        --count;
      }
    }
  }
  return demo;
}

// The cases beside /bin/true, on files written into `dir`.
int runSpawned(const TempDir& dir, const Options& options) {
  writeBytes(dir.file("ORIG.EXE"), DemoTarget().bytes());
  writeBytes(dir.file("NEAR.EXE"), demoFieldsApart(1).bytes());
  writeBytes(dir.file("FAR.EXE"), demoFieldsApart(1000).bytes());
  {
    InDirectory inside(dir.path());
    writeText(dir.file("near.json"), runTabulith({"diff", "ORIG.EXE", "NEAR.EXE", "--format", "json"}).out);
    writeText(dir.file("far.json"), runTabulith({"diff", "ORIG.EXE", "FAR.EXE", "--format", "json"}).out);
    writeText(dir.file("units.csv"),
              runTabulith({"dump", "-f", "FAR.EXE", "--format", "csv", "--section", "units"}).out);
  }
  const std::vector<SpawnCase> cases = {
      {"--version", {"--version"}, 0},
      {"get units 0 Prerequisites", {"get", "-f", "ORIG.EXE", "units", "0", "prerequisites"}, 0},
      {"diff, 1 field apart", {"diff", "ORIG.EXE", "NEAR.EXE"}, 1},
      {"diff, 1,000 fields apart", {"diff", "ORIG.EXE", "FAR.EXE"}, 1},
      {"diff --format json, 1,000 fields apart", {"diff", "ORIG.EXE", "FAR.EXE", "--format", "json"}, 1},
      {"apply --dry-run, 1 change", {"apply", "near.json", "-f", "ORIG.EXE", "--dry-run"}, 0},
      {"apply --dry-run, 1,000 changes", {"apply", "far.json", "-f", "ORIG.EXE", "--dry-run"}, 0},
      {"import --dry-run, the whole units CSV", {"import", "units.csv", "-f", "ORIG.EXE", "--dry-run"}, 0},
  };
  runBesideTrue(cases, options.binary, dir.path(), options.rounds);
  std::printf("\nx true: the median over %d rounds of the command's CPU over /bin/true's, 10 runs of each a\n"
              "round, interleaved; us: medians of the CPU of one run.\n",
              options.rounds);
  return 0;
}

struct Row {
  std::string what;
  Timing timing;
  double limitSeconds;  // the floor's wall time for the same files
  double callsPerFile;  // -1: not counted
};

void printRow(const Row& row, int files) {
  const double perFile = row.timing.wallSeconds / files * 1e6;
  std::printf("  %-34s %9.0f %9.1f %9.1f %8.1fx", row.what.c_str(), files / row.timing.wallSeconds, perFile,
              row.timing.cpuSeconds / files * 1e6, row.timing.wallSeconds / row.limitSeconds);
  if (row.callsPerFile >= 0) std::printf(" %7.1f", row.callsPerFile);
  std::printf("%s\n", row.timing.failed ? "  (some runs FAILED)" : "");
}

int run(const Options& options) {
  TempDir dir;
  if (options.spawnOnly) return runSpawned(dir, options);
  const int files = options.files;
  auto name = [](int i) { return "GAME" + std::to_string(i) + ".EXE"; };
  auto path = [&](int i) { return dir.file(name(i)); };

  // Every file its own: Units record 3's Cost is its number.
  DemoTarget demo;
  for (int i = 0; i < files; ++i) {
    demo.setFieldWord(unitsSection, 3, 9, i);
    writeBytes(path(i), demo.bytes());
  }
  // On disk before anything is timed, so that no sync below pays for them.
  ::sync();
  writeBytes(dir.file("MOD.EXE"), moddedDemo().bytes());
  writeBytes(dir.file("ORIG.EXE"), DemoTarget().bytes());
  std::string patch, undo;
  {
    InDirectory inside(dir.path());
    patch = runTabulith({"diff", "ORIG.EXE", "MOD.EXE", "--format", "json"}).out;
    undo = runTabulith({"diff", "MOD.EXE", "ORIG.EXE", "--format", "json"}).out;
  }
  writeText(dir.file("mod.json"), patch);
  writeText(dir.file("undo.json"), undo);

  FileCallCounts counts;
  PosixFileOpener diskWriting;
  PosixFileOpener diskReading(AT_FDCWD, PosixFileOpener::Access::readOnly);
  CountingFileOpener reading(diskReading, counts), writing(diskWriting, counts);
  CommandFiles countedFiles{reading, writing};
  InDirectory inside(dir.path());

  // Each command in this process, with its file calls counted.
  auto command = [&](const std::string& what, double limit, int filesPerRun, auto args, int expected,
                     std::string_view input = {}) {
    counts = FileCallCounts{};
    Timing timing =
        timeBatch(files, [&](int i) { return runTabulith(args(i), countedFiles, input).status == expected; });
    return Row{what, timing, limit, static_cast<double>(counts.total()) / files / filesPerRun};
  };

  const double readLimit = timeBatch(files, [&](int i) { return readTablesOnly(path(i), false); }).wallSeconds;
  const double writeLimit = timeBatch(files, [&](int i) { return readTablesOnly(path(i), true); }).wallSeconds;

  std::vector<Row> rows;
  rows.push_back({"limit: open, read the tables, close", {readLimit, 0, false}, readLimit, -1});
  rows.push_back(command(
      "dump --format json", readLimit, 1,
      [&](int i) {
        return std::vector<std::string>{"dump", "-f", name(i), "--format", "json"};
      },
      0));
  rows.push_back(command(
      "dump (text)", readLimit, 1,
      [&](int i) {
        return std::vector<std::string>{"dump", "-f", name(i)};
      },
      0));
  rows.push_back(command(
      "get units 0 Prerequisites", readLimit, 1,
      [&](int i) { return std::vector<std::string>{"get", "-f", name(i), "units", "0", "prerequisites"}; }, 0));
  rows.push_back(command(
      "diff OLD NEW --format json", 2 * readLimit, 2,
      [&](int i) {
        return std::vector<std::string>{"diff", name(i), name((i + 1) % files), "--format", "json"};
      },
      1));
  rows.push_back({"limit: ... and write, fdatasync", {writeLimit, 0, false}, writeLimit, -1});
  rows.push_back(command(
      "apply (12 changes, synced)", writeLimit, 1,
      [&](int i) {
        return std::vector<std::string>{"apply", "mod.json", "-f", name(i)};
      },
      0));
  rows.push_back(command(
      "set units 0 cost 99", writeLimit, 1,
      [&](int i) { return std::vector<std::string>{"set", "-f", name(i), "units", "0", "cost", "99"}; }, 0));

  std::vector<Row> processes;
  if (options.executable && *TABULITH_BINARY != '\0') {
    auto process = [&](const std::string& what, double limit, auto args, int expected) {
      const Timing timing = timeBatch(
          files, [&](int i) { return runExecutable(args(i), dir.path()) == expected; }, true);
      return Row{what, timing, limit, -1};
    };
    processes.push_back(process(
        "dump --format json", readLimit,
        [&](int i) {
          return std::vector<std::string>{"dump", "-f", name(i), "--format", "json"};
        },
        0));
    processes.push_back(process(
        "diff OLD NEW --format json", 2 * readLimit,
        [&](int i) {
          return std::vector<std::string>{"diff", name(i), name((i + 1) % files), "--format", "json"};
        },
        1));
    processes.push_back(process(
        "apply (the undo, synced)", writeLimit,
        [&](int i) {
          return std::vector<std::string>{"apply", "undo.json", "-f", name(i)};
        },
        0));
  }

  std::printf("Tabulith command line: %d files of %zu bytes in %s\n\n", files, DemoTarget().bytes().size(),
              dir.path().c_str());
  std::printf("  %-34s %9s %9s %9s %9s %7s\n", "in this process", "files/s", "us/file", "CPU us", "x limit", "calls");
  for (const Row& row : rows) printRow(row, files);
  if (!processes.empty()) {
    std::printf("\n  %-34s %9s %9s %9s %9s\n", "the executable (fork, exec, exit)", "files/s", "us/file", "CPU us",
                "x limit");
    for (const Row& row : processes) printRow(row, files);
  }
  std::printf("\ncalls: file calls per file (reads, writes, syncs, size queries, name checks, closes);\n"
              "the limit makes 3 (reader) or 5 (writer) system calls per file.\n");
  if (!options.executable || *TABULITH_BINARY == '\0') return 0;
  TempDir spawnDir;
  return runSpawned(spawnDir, options);
}

}  // namespace
}  // namespace tabulith

int main(int argc, char** argv) {
  tabulith::Options options;
  if (!tabulith::parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: tabulith_cli_bench [--files N] [--no-executable] [--rounds N] [--spawn-only] "
                         "[--binary PATH]\n");
    return 2;
  }
  return tabulith::run(options);
}
