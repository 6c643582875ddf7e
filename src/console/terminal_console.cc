#include "console/terminal_console.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/message.h"
#include "console/key_codes.h"

namespace tabulith {
namespace {

constexpr uint8_t ctrlC = 3;
constexpr uint8_t ctrlZ = 26;

// The signals whose default action ends the process, besides the real-time
// ones (SIGRTMIN to SIGRTMAX, known only at run time). SIGKILL cannot be
// caught, and SIGXFSZ is ignored instead.
constexpr int endingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What the signal handlers need, set before they are installed and
// changed only with every signal blocked. Plain data, so reading it in a
// handler is safe.
struct HandlerState {
  int inFd = -1;
  int outFd = -1;
  bool haveModes = false;
  termios savedModes{};
  termios rawModes{};
  // Given back on every way out and on a stop: the cursor to a fresh line,
  // then the terminal's own modes (TerminalOutput::leaveSequence).
  char leave[512] = {};
  size_t leaveLength = 0;
  // Sent when the terminal is taken again after a stop.
  char enter[128] = {};
  size_t enterLength = 0;
  struct sigaction previous[NSIG] = {};
  bool ours[NSIG] = {};
};
HandlerState handlerState;
// The console lives: between its construction and finish().
volatile sig_atomic_t consoleActive = 0;
volatile sig_atomic_t windowResized = 0;
// The terminal was taken again after a stop: everything is to be sent again.
volatile sig_atomic_t terminalTakenBack = 0;

void writeAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(handlerState.outFd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void giveTerminalBack() {
  writeAll(handlerState.leave, handlerState.leaveLength);
  if (handlerState.haveModes) ::tcsetattr(handlerState.inFd, TCSANOW, &handlerState.savedModes);
}

// Raw mode again after a stop, unless the process now runs in the
// background (bg): the shell has the terminal then, and it is taken when
// the process is brought back to the foreground and goes on once more.
void takeTerminalAgain() {
  if (!consoleActive) return;
  pid_t foreground = ::tcgetpgrp(handlerState.inFd);
  if (foreground != -1 && foreground != ::getpgrp()) return;
  if (handlerState.haveModes) ::tcsetattr(handlerState.inFd, TCSANOW, &handlerState.rawModes);
  writeAll(handlerState.enter, handlerState.enterLength);
  terminalTakenBack = 1;
}

void unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool isFault(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE; }

void onEndingSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (consoleActive) giveTerminalBack();
  consoleActive = 0;
  // The disposition the caller had (the default, as a rule) takes over.
  ::sigaction(signal, &handlerState.previous[signal], nullptr);
  if (isFault(signal) && info != nullptr && info->si_code > 0 && info->si_code != SI_KERNEL) {
    // A fault of the program itself: the instruction runs again on
    // return and meets that disposition (a core dump, or a sanitizer's report).
    errno = savedErrno;
    return;
  }
  ::raise(signal);
  unblock(signal);
  // Only a handler of the caller's that returns gets here.
  ::_exit(128 + signal);
}

void onStop(int) {
  const int savedErrno = errno;
  if (consoleActive) giveTerminalBack();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &stop, &ours);
  ::raise(SIGTSTP);
  unblock(SIGTSTP);  // the process stops here, and goes on from here
  ::sigaction(SIGTSTP, &ours, nullptr);
  // SIGCONT does this as well; here it also covers a process group that
  // may not stop (an orphaned one), which goes on at once.
  takeTerminalAgain();
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  takeTerminalAgain();
  errno = savedErrno;
}

void onWindowChange(int) { windowResized = 1; }

// Every signal that gets a handler of ours, SIGXFSZ included.
std::vector<int> handledSignals() {
  std::vector<int> signals(std::begin(endingSignals), std::end(endingSignals));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  signals.insert(signals.end(), {SIGTSTP, SIGCONT, SIGWINCH, SIGXFSZ});
  return signals;
}

}  // namespace

std::string TerminalConsole::whyUnusable(int inFd, int outFd) {
  if (!::isatty(inFd)) return std::string(messagePrefix) + "standard input is not a terminal";
  if (!::isatty(outFd)) return std::string(messagePrefix) + "standard output is not a terminal";
  winsize size{};
  if (::ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0 &&
      (size.ws_col < TerminalOutput::minimumColumns || size.ws_row < TerminalOutput::minimumRows)) {
    return std::string(messagePrefix) + "the terminal is " + std::to_string(size.ws_col) + "x" +
           std::to_string(size.ws_row) + "; it must be at least 80 columns by 24 rows";
  }
  return {};
}

TerminalConsole::TerminalConsole(int inFd, int outFd, const TerminalProfile& profile)
    : inFd_(inFd), outFd_(outFd), output_(profile) {
  haveSavedModes_ = ::tcgetattr(inFd_, &savedModes_) == 0;
  termios raw = savedModes_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  handlerState.inFd = inFd_;
  handlerState.outFd = outFd_;
  handlerState.haveModes = haveSavedModes_;
  handlerState.savedModes = savedModes_;
  handlerState.rawModes = raw;
  const std::string enter = output_.enterSequence();
  handlerState.enterLength = std::min(enter.size(), sizeof handlerState.enter);
  std::memcpy(handlerState.enter, enter.data(), handlerState.enterLength);
  windowResized = 0;
  terminalTakenBack = 0;
  updateWindowSize();
  installHandlers();
  consoleActive = 1;
  if (haveSavedModes_) ::tcsetattr(inFd_, TCSADRAIN, &raw);
}

TerminalConsole::~TerminalConsole() { finish(); }

void TerminalConsole::updateWindowSize() {
  winsize size{};
  if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0) {
    output_.setWindow(size.ws_col, size.ws_row);
  } else {
    output_.setWindow(VirtualScreen::columns, VirtualScreen::rows);
  }
  updateSignalBytes();
}

void TerminalConsole::updateSignalBytes() {
  const std::string leave = output_.freshLineSequence() + output_.leaveSequence();
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  handlerState.leaveLength = std::min(leave.size(), sizeof handlerState.leave);
  std::memcpy(handlerState.leave, leave.data(), handlerState.leaveLength);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TerminalConsole::installHandlers() {
  for (int signal : handledSignals()) {
    struct sigaction action {};
    // No SA_RESTART: a resize or a return from a stop interrupts the wait
    // for a key, so the screen is sent again at once.
    sigfillset(&action.sa_mask);
    if (signal == SIGXFSZ) {
      action.sa_handler = SIG_IGN;
    } else if (signal == SIGTSTP) {
      action.sa_handler = onStop;
    } else if (signal == SIGCONT) {
      action.sa_handler = onContinue;
    } else if (signal == SIGWINCH) {
      action.sa_handler = onWindowChange;
    } else {
      action.sa_flags = SA_SIGINFO;
      action.sa_sigaction = onEndingSignal;
    }
    struct sigaction& previous = handlerState.previous[signal];
    ::sigaction(signal, &action, &previous);
    handlerState.ours[signal] = true;
    // A signal the caller chose to ignore (nohup, for one) stays ignored.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) {
      ::sigaction(signal, &previous, nullptr);
      handlerState.ours[signal] = false;
    }
  }
}

void TerminalConsole::restoreHandlers() {
  for (int signal : handledSignals()) {
    if (!handlerState.ours[signal]) continue;
    ::sigaction(signal, &handlerState.previous[signal], nullptr);
    handlerState.ours[signal] = false;
  }
}

void TerminalConsole::renderChanges(std::string& out) {
  output_.render(screen_, out);
  screen_.clearTouched();
}

void TerminalConsole::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(outFd_, bytes.data(), bytes.size());
    ++writeCalls_;
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytesWritten_ += static_cast<uint64_t>(n);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void TerminalConsole::raiseForKey(int signal) {
  if (handlerState.ours[signal]) ::raise(signal);
}

void TerminalConsole::endTerminalLost() {
  finish();
  ::_exit(128 + SIGHUP);
}

uint8_t TerminalConsole::readKey() {
  for (;;) {
    if (decoder_.hasKey()) {
      const uint8_t code = decoder_.nextKey();
      if (scanCodeDue_) {
        scanCodeDue_ = false;
        if (dropScanCode_) continue;
        return code;
      }
      const bool tooSmall = output_.windowTooSmall();
      if (code == 0) {
        scanCodeDue_ = true;
        dropScanCode_ = tooSmall;
        if (tooSmall) continue;
        return code;
      }
      if (code == ctrlC) {
        raiseForKey(SIGINT);
        continue;
      }
      // While the window is too small to show the program, keys the user
      // cannot see the effect of are dropped; Esc still leaves.
      if (tooSmall && code != keyEscape) continue;
      if (code == ctrlZ) {
        raiseForKey(SIGTSTP);
        continue;
      }
      return code;
    }

    if (terminalTakenBack) {
      terminalTakenBack = 0;
      output_.takenBack();
      updateWindowSize();
    }
    if (windowResized) {
      windowResized = 0;
      updateWindowSize();
      output_.resendAll();
    }
    pending_.clear();
    if (!entered_) {
      entered_ = true;
      pending_ += output_.enterSequence();
    }
    renderChanges(pending_);
    send(pending_);

    // Only the rest of a sequence is waited for with a time limit; a new
    // key is waited for in read() itself, one system call fewer per key.
    if (decoder_.incomplete()) {
      const auto quiet =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastInput_);
      // A quiet longer than the wait counts as the wait.
      const int quietMs = static_cast<int>(std::min<int64_t>(quiet.count(), decoder_.waitMs()));
      decoder_.pause(quietMs);
      if (!decoder_.incomplete()) continue;
      pollfd input{inFd_, POLLIN, 0};
      int ready = ::poll(&input, 1, decoder_.waitMs() - quietMs);
      if (ready < 0 && errno != EINTR) endTerminalLost();
      // Timed out, or interrupted (a resize, most likely: it is sent first):
      // the quiet is measured again.
      if (ready <= 0) continue;
    }
    uint8_t bytes[256];
    ssize_t got = ::read(inFd_, bytes, sizeof bytes);
    if (got > 0) {
      lastInput_ = std::chrono::steady_clock::now();
      for (ssize_t i = 0; i < got; ++i) decoder_.feed(bytes[i]);
    } else if (got == 0) {
      endTerminalLost();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Someone made the terminal non-blocking: wait for input instead.
      pollfd input{inFd_, POLLIN, 0};
      ::poll(&input, 1, -1);
    } else if (errno != EINTR) {
      endTerminalLost();
    }
  }
}

void TerminalConsole::finish() {
  if (finished_) return;
  finished_ = true;
  // No handler may act on the terminal while it is given back; a signal
  // that comes meanwhile meets the caller's own disposition afterwards.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  consoleActive = 0;
  pending_.clear();
  renderChanges(pending_);
  output_.moveToFreshLine(screen_, pending_);
  pending_ += output_.leaveSequence();
  send(pending_);
  if (haveSavedModes_) ::tcsetattr(inFd_, TCSADRAIN, &savedModes_);
  restoreHandlers();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace tabulith
