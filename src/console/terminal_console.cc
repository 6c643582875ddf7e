#include "console/terminal_console.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tabulith {
namespace {

// Given back on every way out. The program sets no attributes and never
// hides the cursor, but a frame cut off by a signal may have left the
// terminal in the middle of anything.
constexpr char restoreSequence[] =
    "\x1b[0m"     // SGR 0: all character attributes off
    "\x1b[?25h";  // DECTCEM: cursor visible
constexpr size_t restoreLength = sizeof restoreSequence - 1;

// What the signal handlers need, set before they are installed. Plain data,
// so reading it in a handler is safe.
int signalInFd = -1;
int signalOutFd = -1;
bool signalHaveModes = false;
termios signalModes{};
volatile sig_atomic_t windowResized = 0;

void onEndingSignal(int signal) {
  ssize_t ignored = ::write(signalOutFd, restoreSequence, restoreLength);
  (void)ignored;
  if (signalHaveModes) ::tcsetattr(signalInFd, TCSANOW, &signalModes);
  ::_exit(128 + signal);
}

void onWindowChange(int) { windowResized = 1; }

constexpr int maxEscapesAfterGone = 1000;

}  // namespace

std::string TerminalConsole::whyUnusable(int inFd, int outFd) {
  if (!::isatty(inFd)) return "tabulith: standard input is not a terminal";
  if (!::isatty(outFd)) return "tabulith: standard output is not a terminal";
  winsize size{};
  if (::ioctl(outFd, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0 &&
      (size.ws_col < columns || size.ws_row < rows)) {
    return "tabulith: the terminal is " + std::to_string(size.ws_col) + "x" +
           std::to_string(size.ws_row) + "; it must be at least 80 columns by 25 rows";
  }
  return {};
}

TerminalConsole::TerminalConsole(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {
  haveSavedModes_ = ::tcgetattr(inFd_, &savedModes_) == 0;
  installHandlers();
  if (!haveSavedModes_) return;
  termios raw = savedModes_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(inFd_, TCSADRAIN, &raw);
}

TerminalConsole::~TerminalConsole() { finish(); }

void TerminalConsole::installHandlers() {
  signalInFd = inFd_;
  signalOutFd = outFd_;
  signalModes = savedModes_;
  signalHaveModes = haveSavedModes_;
  windowResized = 0;
  for (size_t i = 0; i < handledSignals.size(); ++i) {
    struct sigaction action {};
    // No SA_RESTART: a resize interrupts the wait for a key, so the screen
    // is sent again at once.
    action.sa_handler = handledSignals[i] == SIGWINCH ? onWindowChange : onEndingSignal;
    sigfillset(&action.sa_mask);
    ::sigaction(handledSignals[i], &action, &previousHandlers_[i]);
    // A signal the caller chose to ignore (nohup, for one) stays ignored.
    if (previousHandlers_[i].sa_handler == SIG_IGN) {
      ::sigaction(handledSignals[i], &previousHandlers_[i], nullptr);
    }
  }
}

void TerminalConsole::restoreHandlers() {
  for (size_t i = 0; i < handledSignals.size(); ++i) {
    ::sigaction(handledSignals[i], &previousHandlers_[i], nullptr);
  }
}

void TerminalConsole::renderChanges(std::string& out) {
  if (windowResized) {
    windowResized = 0;
    output_.resendAll();
  }
  output_.render(screen_, out);
  screen_.clearDirty();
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

uint8_t TerminalConsole::readKey() {
  for (;;) {
    if (decoder_.hasKey()) return decoder_.nextKey();
    if (terminalGone_) {
      if (++escapesSinceGone_ > maxEscapesAfterGone) {
        finish();
        ::_exit(128 + SIGHUP);
      }
      return 27;
    }

    pending_.clear();
    renderChanges(pending_);
    send(pending_);

    // Only the rest of a sequence is waited for with a time limit; a new
    // key is waited for in read() itself, one system call fewer per key.
    if (decoder_.incomplete()) {
      pollfd input{inFd_, POLLIN, 0};
      int ready = ::poll(&input, 1, escapeWaitMs);
      if (ready < 0) {
        if (errno == EINTR) continue;  // a resize, most likely: send it and wait on
        terminalGone_ = true;
        decoder_.timeout();
        continue;
      }
      if (ready == 0) {
        decoder_.timeout();
        continue;
      }
    }
    uint8_t bytes[256];
    ssize_t got = ::read(inFd_, bytes, sizeof bytes);
    if (got > 0) {
      for (ssize_t i = 0; i < got; ++i) decoder_.feed(bytes[i]);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      terminalGone_ = true;
      decoder_.timeout();
    }
  }
}

void TerminalConsole::finish() {
  if (finished_) return;
  finished_ = true;
  pending_.clear();
  if (!terminalGone_) renderChanges(pending_);
  pending_ += restoreSequence;
  send(pending_);
  if (haveSavedModes_) ::tcsetattr(inFd_, TCSADRAIN, &savedModes_);
  restoreHandlers();
}

}  // namespace tabulith
