// tabulith_cli_bench: the command line on 1,000 game files, against the
// cost of only reading their two tables. Not a test: it fails nothing, and
// its exit status is 0 unless the harness itself broke.
//
//   tabulith_cli_bench [--files N] [--no-executable]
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
// Wall time gives the files per second; the process's CPU time is shown
// beside it, since an apply mostly waits for the disk. File calls per file
// are counted through the FileIo interface (each normally one system call).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      options.files = std::atoi(argv[++i]);
      if (options.files < 2) return false;
    } else if (arg == "--no-executable") {
      options.executable = false;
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
  return 0;
}

}  // namespace
}  // namespace tabulith

int main(int argc, char** argv) {
  tabulith::Options options;
  if (!tabulith::parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: tabulith_cli_bench [--files N] [--no-executable]\n");
    return 2;
  }
  return tabulith::run(options);
}
