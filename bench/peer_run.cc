#include "peer_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "measured_console.h"
#include "pseudo_terminal.h"

namespace tabulith {

namespace {

// How long a program may take to start drawing, and how long a key may stay
// unanswered before it counts as one that wakes nothing.
constexpr int startupTimeoutMs = 5000;
constexpr int64_t graceNs = 20'000'000;
constexpr int64_t giveUpNs = 2'000'000'000;
// Longer than any program's wait after a lone ESC (ESCDELAY is set to 25 ms).
constexpr int64_t escapeWaitNs = 80'000'000;

// The scheduler's runtime of `pid` in ns and the number of times it was
// scheduled, from /proc/<pid>/schedstat; false once it has gone.
bool schedStat(pid_t pid, int64_t& runtimeNs, int64_t& timesRun) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  long long runtime = 0, waiting = 0, count = 0;
  if (std::sscanf(text, "%lld %lld %lld", &runtime, &waiting, &count) != 3) return false;
  runtimeNs = runtime;
  timesRun = count;
  return true;
}

// The process's state letter from /proc/<pid>/stat (R, S, ...), or 0.
char processState(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[512];
  ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* close = std::strrchr(text, ')');
  return close != nullptr && close[1] == ' ' ? close[2] : 0;
}

// Everything the master side holds right now (waiting up to `waitMs` for
// the first byte); false once the slave side is closed.
bool drain(int master, int waitMs, size_t& bytes) {
  pollfd fd{master, POLLIN, 0};
  int ready = ::poll(&fd, 1, waitMs);
  while (ready > 0) {
    char buffer[65536];
    ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) return got < 0 && (errno == EINTR || errno == EAGAIN);
    bytes += static_cast<size_t>(got);
    ready = ::poll(&fd, 1, 0);
  }
  return ready == 0 || errno == EINTR;
}

// Waits until the program sleeps again after a key written when it had run
// `timesRunBefore` times, reading its output meanwhile.
bool settle(int master, pid_t pid, int64_t timesRunBefore, size_t& bytes, int64_t minimumNs) {
  const int64_t start = monotonicNs();
  while (monotonicNs() - start < minimumNs) {
    if (!drain(master, 1, bytes)) return false;
  }
  for (;;) {
    if (!drain(master, 1, bytes)) return false;
    int64_t runtime = 0, timesRun = 0;
    if (!schedStat(pid, runtime, timesRun)) return false;
    const int64_t waited = monotonicNs() - start;
    if (processState(pid) == 'S' && (timesRun != timesRunBefore || waited > graceNs)) {
      // Asleep: whatever it wrote before sleeping is in the pty by now.
      return drain(master, 0, bytes);
    }
    if (waited > giveUpNs) return false;
  }
}

}  // namespace

std::vector<PeerRun> runSideBySide(const std::vector<PeerProgram>& programs, const std::vector<std::string>& keys,
                                   const CpuPinning& pinning) {
  struct Running {
    PseudoTerminal pty;
    pid_t pid = -1;
    bool alive = false;
  };
  std::vector<PeerRun> runs(programs.size());
  std::vector<Running> running(programs.size());

  // Each starts and draws on its own before the next is started.
  for (size_t p = 0; p < programs.size(); ++p) {
    PeerRun& run = runs[p];
    Running& program = running[p];
    if (!openPseudoTerminal(program.pty, run.error)) continue;
    program.pid = startOnSlave(program.pty, programs[p].directory, programs[p].argv, run.error, &pinning);
    if (program.pid < 0) {
      closePseudoTerminal(program.pty);
      continue;
    }
    // The start-up: drawn once the program first sleeps with its output read.
    int64_t runtime = 0, timesRun = 0;
    program.alive = drain(program.pty.master, startupTimeoutMs, run.startupBytes) &&
                    schedStat(program.pid, runtime, timesRun) &&
                    settle(program.pty.master, program.pid, -1, run.startupBytes, 0);
    if (!program.alive) run.error = "the program did not start: " + programs[p].argv[0];
  }

  for (size_t i = 0; i < keys.size(); ++i) {
    // A lone Esc is only a key once the program's wait for more has run out.
    const int64_t minimumNs = keys[i] == "\x1b" ? escapeWaitNs : 0;
    // Each key starts with the next program in turn, so that each follows
    // each of the others on the CPU as often (what ran just before warms
    // or cools its caches).
    for (size_t turn = 0; turn < programs.size(); ++turn) {
      const size_t p = (i + turn) % programs.size();
      Running& program = running[p];
      if (!program.alive) continue;
      PeerRun& run = runs[p];
      int64_t before = 0, timesBefore = 0;
      if (!schedStat(program.pid, before, timesBefore) ||
          !writeAll(program.pty.master, keys[i].data(), keys[i].size())) {
        run.error = "the program ended before key " + std::to_string(i);
        program.alive = false;
        continue;
      }
      PeerKeySample sample;
      int64_t after = 0, timesAfter = 0;
      if (!settle(program.pty.master, program.pid, timesBefore, sample.bytes, minimumNs) ||
          !schedStat(program.pid, after, timesAfter)) {
        run.error = "the program did not settle after key " + std::to_string(i);
        program.alive = false;
        continue;
      }
      sample.cpuNs = after - before;
      run.samples.push_back(sample);
    }
  }

  for (size_t p = 0; p < programs.size(); ++p) {
    Running& program = running[p];
    if (program.pid > 0) {
      ::kill(program.pid, SIGKILL);
      ::waitpid(program.pid, nullptr, 0);
    }
    closePseudoTerminal(program.pty);
    runs[p].ran = runs[p].error.empty() && program.pid > 0;
  }
  return runs;
}

}  // namespace tabulith
