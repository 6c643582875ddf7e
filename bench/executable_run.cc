/*
 * Starts a program on a new pseudo-terminal, times it to its first complete frame, types the keys
 * at the pace of its output and collects its memory, CPU and exit status. The output is read
 * through readSome, which tells silence from a closed terminal; settle builds on it to find the
 * end of a key's output. The child is reaped before the terminal is closed, whether or not a frame
 * came.
 */
#include "executable_run.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "measured_console.h"
#include "proc_status.h"
#include "pseudo_terminal.h"
#include "support/terminal_stream.h"

namespace tabulith {

namespace {

// How long the output of a key may take to start, and the silence that
// marks its end.
constexpr int firstOutputMs = 40;
constexpr int escapeOutputMs = 250;
constexpr int quietMs = 2;
constexpr int firstFrameTimeoutMs = 5000;

constexpr std::string_view parkedCursor = "\x1b[25H";

// Reads what the master side has within `waitMs`; false once it is closed.
bool readSome(int master, int waitMs, std::string& into, bool& gotSome) {
  // A true result with gotSome false means silence or an interrupted call; false means the
  // terminal is closed or failed.
  gotSome = false;
  pollfd fd{master, POLLIN, 0};
  int ready = ::poll(&fd, 1, waitMs);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[65536];
  ssize_t got = ::read(master, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<size_t>(got));
    gotSome = true;
    return true;
  }
  // On Linux, reading a master whose slave side is closed fails with EIO, which ends up here as
  // false.
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// Waits for the output of one key and for the quiet after it.
bool settle(int master, int firstWaitMs, std::string& output) {
  bool gotSome = false;
  if (!readSome(master, firstWaitMs, output, gotSome)) return false;
  while (gotSome) {
    if (!readSome(master, quietMs, output, gotSome)) return false;
  }
  return true;
}

}  // namespace

ExecutableRun runExecutable(const std::string& binary, const std::string& directory,
                            const std::vector<ScriptedKey>& keys) {
  ExecutableRun run;
  PseudoTerminal pty;
  if (!openPseudoTerminal(pty, run.error)) return run;

  int64_t start = monotonicNs();
  const pid_t pid = startOnSlave(pty, directory, {binary}, run.error);
  if (pid < 0) {
    closePseudoTerminal(pty);
    return run;
  }

  std::string output;
  TerminalStream replay;
  size_t fed = 0;
  bool open = true;
  for (;;) {
    bool gotSome = false;
    // The timeout starts anew with each read, so it limits a silence and not the whole start-up.
    open = readSome(pty.master, firstFrameTimeoutMs, output, gotSome);
    if (!open || !gotSome) break;
    // The replay gets just the bytes added since the last pass, because feeding it the whole
    // output again would replay cells already sent.
    replay.feed(std::string_view(output).substr(fed));
    fed = output.size();
    // The ending is looked for in all the output so far, so a cursor sequence split between two
    // reads is still found.
    if (replay.sentCells() == VirtualScreen::cellCount && output.size() >= parkedCursor.size() &&
        output.compare(output.size() - parkedCursor.size(), parkedCursor.size(), parkedCursor) == 0) {
      run.firstFrameMs = static_cast<double>(monotonicNs() - start) / 1e6;
      break;
    }
  }
  if (run.firstFrameMs == 0) {
    run.error = "no complete first frame from " + binary;
    ::kill(pid, SIGKILL);
  } else {
    for (size_t i = 0; i < keys.size() && open; ++i) {
      // The last key ends the process and its memory figures go with it, so they are read before
      // that key is sent.
      if (i + 1 == keys.size()) {
        run.peakResidentKiB = procStatusKiB(pid, "VmHWM");
        run.residentKiB = procStatusKiB(pid, "VmRSS");
      }
      if (!writeAll(pty.master, keys[i].bytes.data(), keys[i].bytes.size())) break;
      ++run.keys;
      bool escape = keys[i].bytes == "\x1b";
      open = settle(pty.master, escape ? escapeOutputMs : firstOutputMs, output);
    }
    // Drain until the program has gone and its side is closed.
    while (open) {
      bool gotSome = false;
      open = readSome(pty.master, 1000, output, gotSome) && gotSome;
    }
  }

  int status = 0;
  rusage usage{};
  pid_t ended = 0;
  // 200 tries with 10 ms between them give the program about two seconds to end by itself.
  for (int tries = 0; tries < 200 && ended == 0; ++tries) {
    ended = ::wait4(pid, &status, WNOHANG, &usage);
    if (ended == 0) ::usleep(10000);
  }
  if (ended == 0) {
    if (run.error.empty()) run.error = "the program did not end after its last key";
    ::kill(pid, SIGKILL);
    ended = ::wait4(pid, &status, 0, &usage);
  }
  if (ended == pid) {
    run.ran = run.error.empty();
    // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  closePseudoTerminal(pty);
  return run;
}

}  // namespace tabulith
