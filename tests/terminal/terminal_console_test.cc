#include "console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "emulated_terminal.h"

namespace tabulith {
namespace {

// What the console sends before its first frame and when it gives the
// terminal back, on the default (ECMA-48, UTF-8) profile.
constexpr std::string_view enterSequence = "\x1b[?2004h";
constexpr std::string_view leaveSequence = "\x1b[?2004l\x1b[0m\x1b[?25h";

// A pseudo-terminal: the console runs on the slave side, the test types on
// and reads from the master side.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { open(80, 25); }
  void TearDown() override {
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    child = -1;
    for (int* fd : {&master, &slave, &keysFrom}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  void open(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0) << std::strerror(errno);
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
  }

  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads what the console sent until it ends with `suffix`, failing if that
  // does not come within a few seconds.
  std::string readUntil(std::string_view suffix) {
    std::string got;
    while (got.size() < suffix.size() || got.compare(got.size() - suffix.size(), suffix.size(), suffix) != 0) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) {
        ADD_FAILURE() << "no " << testing::PrintToString(std::string(suffix)) << " after "
                      << testing::PrintToString(got);
        return got;
      }
      char buffer[4096];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) {
        ADD_FAILURE() << "master read failed after " << testing::PrintToString(got);
        return got;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  termios modes() const {
    termios now{};
    EXPECT_EQ(::tcgetattr(slave, &now), 0);
    return now;
  }

  static void expectSameModes(const termios& a, const termios& b) {
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    EXPECT_EQ(a.c_line, b.c_line);
    for (size_t i = 0; i < NCCS; ++i) EXPECT_EQ(a.c_cc[i], b.c_cc[i]) << "c_cc[" << i << "]";
    EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
    EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
  }
  static bool isRaw(const termios& t) { return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0; }

  std::vector<int> readKeys(TerminalConsole& console, size_t count) {
    std::vector<int> keys;
    while (keys.size() < count) keys.push_back(console.readKey());
    return keys;
  }

  // Runs a console in a child process, in a process group of its own (so a
  // stop really stops it): it shows "ready", then hands every key code it
  // reads to the test through `keysFrom`. `setUp` runs first, in the child;
  // `onKey` sees every key code before it is handed on.
  void startChild(
      const std::function<void()>& setUp = [] {}, const std::function<void(int)>& onKey = [](int) {}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      ::close(master);
      ::setpgid(0, 0);
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      setUp();
      TerminalConsole console(slave, slave);
      console.writeText("ready");
      for (;;) {
        char code = static_cast<char>(console.readKey());
        onKey(static_cast<uint8_t>(code));
        if (::write(fds[1], &code, 1) != 1) ::_exit(98);
      }
    }
    ::close(fds[1]);
    keysFrom = fds[0];
    readUntil("ready\x1b[1;6H");
  }

  // The next key code the child read, or -1 if none comes.
  int childKey() {
    pollfd p{keysFrom, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return -1;
    char code = 0;
    return ::read(keysFrom, &code, 1) == 1 ? static_cast<uint8_t>(code) : -1;
  }

  int waitChild(int options = 0) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, options), child);
    if (!WIFSTOPPED(status)) child = -1;
    return status;
  }

  // The child sleeps: blocked in the console's read.
  void waitUntilChildSleeps() {
    for (int tries = 0; tries < 500; ++tries) {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      size_t close = text.rfind(')');
      if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') return;
      ::usleep(2000);
    }
    ADD_FAILURE() << "the child never went to sleep";
  }

  int master = -1;
  int slave = -1;
  termios before{};
  pid_t child = -1;
  int keysFrom = -1;
};

TEST_F(TerminalConsoleTest, RawWhileItLivesAndGivenBackExactly) {
  struct sigaction termBefore {};
  ::sigaction(SIGTERM, nullptr, &termBefore);
  struct sigaction sizeLimitBefore {};
  ::sigaction(SIGXFSZ, nullptr, &sizeLimitBefore);
  ASSERT_EQ(sizeLimitBefore.sa_handler, SIG_DFL);
  {
    TerminalConsole console(slave, slave);
    termios raw = modes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    struct sigaction termDuring {};
    ::sigaction(SIGTERM, nullptr, &termDuring);
    EXPECT_NE(termDuring.sa_handler, termBefore.sa_handler);
    // Writing past a file size limit fails instead of killing the process.
    struct sigaction sizeLimitDuring {};
    ::sigaction(SIGXFSZ, nullptr, &sizeLimitDuring);
    EXPECT_EQ(sizeLimitDuring.sa_handler, SIG_IGN);

    console.writeText("bye");
    console.finish();
    expectSameModes(modes(), before);
    std::string sent = readUntil(leaveSequence);
    EXPECT_NE(sent.find("bye"), std::string::npos);
    EXPECT_EQ(console.bytesWritten(), sent.size());

    uint64_t writes = console.writeCalls();
    console.finish();
    EXPECT_EQ(console.writeCalls(), writes);
  }
  expectSameModes(modes(), before);
  struct sigaction termAfter {};
  ::sigaction(SIGTERM, nullptr, &termAfter);
  EXPECT_EQ(termAfter.sa_handler, termBefore.sa_handler);
  struct sigaction sizeLimitAfter {};
  ::sigaction(SIGXFSZ, nullptr, &sizeLimitAfter);
  EXPECT_EQ(sizeLimitAfter.sa_handler, SIG_DFL);
}

TEST_F(TerminalConsoleTest, DecodesTypedKeys) {
  TerminalConsole console(slave, slave);
  // Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-O would be taken by the line discipline
  // (flow control, literal next, discard) if raw mode were not on.
  type("\x1b[Ax\r\x7f\xc3\xa9\x1b[[A\x13\x11\x16\x0f");
  EXPECT_EQ(readKeys(console, 11), (std::vector<int>{0, 72, 'x', 13, 8, 130, 0, 59, 19, 17, 22}));
  EXPECT_EQ(console.readKey(), 15);
  // A paste and a mouse click give nothing; Ctrl-@ gives 0, 3 and is not
  // taken for Ctrl-C.
  type("\x1b[200~1 2 3\r\x1b[201~\x1b[M !!");
  type(std::string("\0y", 2));
  EXPECT_EQ(readKeys(console, 3), (std::vector<int>{0, 3, 'y'}));
}

TEST_F(TerminalConsoleTest, LoneEscAfterAWaitAUserDoesNotFeel) {
  TerminalConsole console(slave, slave);
  // The best of three tries, so a busy machine does not decide it.
  auto best = std::chrono::steady_clock::duration::max();
  for (int tries = 0; tries < 3; ++tries) {
    type("\x1b");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(console.readKey(), 27);
    best = std::min(best, std::chrono::steady_clock::now() - start);
  }
  EXPECT_LT(best, std::chrono::milliseconds(200));
  type("\x1bx\x1b");
  EXPECT_EQ(readKeys(console, 3), (std::vector<int>{0, 45, 27}));
}

// Resizes that interrupt the wait after a lone ESC neither end the wait,
// nor leave it for good, nor start it anew: Esc still comes sequenceWaitMs
// after the ESC. One resize 50 ms after the ESC, and then resizes every
// 20 ms for two seconds, so that a wait counted from the last resize would
// end only after them all. The window drawn again after each is read and
// dropped.
TEST_F(TerminalConsoleTest, LoneEscActsOnTimeThoughResizesInterruptItsWait) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    int firstMs;  // after the ESC
    int everyMs;  // then one more this often, until lastMs
    int lastMs;
  };
  const Case cases[] = {
      {"one resize", 50, 1, 50},
      {"resizes every 20 ms for 2 s", 20, 20, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    open(80, 25);
    startChild();
    waitUntilChildSleeps();
    const Clock::time_point typed = Clock::now();
    type("\x1b");
    const Clock::time_point lastResize = typed + milliseconds(c.lastMs);
    Clock::time_point nextResize = typed + milliseconds(c.firstMs);
    int key = -1;
    Clock::time_point keyCame{};
    while (key < 0 && Clock::now() < lastResize + std::chrono::seconds(2)) {
      if (Clock::now() >= nextResize && nextResize <= lastResize) {
        ASSERT_EQ(::kill(child, SIGWINCH), 0);
        nextResize += milliseconds(c.everyMs);
      }
      pollfd ready[2] = {{keysFrom, POLLIN, 0}, {master, POLLIN, 0}};
      ::poll(ready, 2, 5);
      if (ready[1].revents & POLLIN) {
        char screen[4096];
        ASSERT_GT(::read(master, screen, sizeof screen), 0);
      }
      if (ready[0].revents & POLLIN) {
        char code = 0;
        ASSERT_EQ(::read(keysFrom, &code, 1), 1);
        key = static_cast<uint8_t>(code);
        keyCame = Clock::now();
      }
    }
    ASSERT_EQ(key, 27) << "no Esc came";
    const auto after = std::chrono::duration_cast<milliseconds>(keyCame - typed);
    EXPECT_GE(after.count(), KeyDecoder::sequenceWaitMs) << "a resize ended the wait";
    // A wide margin for a busy machine, and still half the resizes' time.
    EXPECT_LT(after.count(), 1000) << "a resize started the wait anew";
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the child ended";
  }
}

// Keys, reports and pastes typed in pieces with real pauses between them,
// as they come over a slow link: the console waits for the rest as long as
// the decoder says, from the last byte on, and a key typed next ('k') is
// the first key after them.
TEST_F(TerminalConsoleTest, PiecesWithPausesBetweenThemStayOneKeyOrNothing) {
  struct Piece {
    int pauseMs;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"Right, its CSI 100 ms after the ESC", {{0, "\x1b"}, {100, "[C"}}, {0, 77, 'k'}},
      {"X10 click, its three bytes 100 ms late", {{0, "\x1b[M"}, {100, " 77"}}, {'k'}},
      {"paste with 600 ms after its first 7", {{0, "\x1b[200~7"}, {600, "3\r\x1b[201~"}}, {'k'}},
      {"paste in pieces 100 ms apart",
       {{0, "\x1b[200~5"}, {100, "0"}, {100, "3"}, {100, "\r"}, {100, "\x1b[201~"}},
       {'k'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    open(80, 25);
    startChild();
    for (const Piece& piece : c.pieces) {
      ::usleep(static_cast<useconds_t>(piece.pauseMs) * 1000);
      type(piece.bytes);
    }
    type("k");
    std::vector<int> keys;
    while (keys.size() < c.keys.size()) keys.push_back(childKey());
    EXPECT_EQ(keys, c.keys);
  }
}

TEST_F(TerminalConsoleTest, SendsTheScreenInOneWriteBeforeWaiting) {
  TerminalConsole console(slave, slave);
  console.moveCursor(1, 1);
  console.writeText("\xC9\xCD Tabulith \xCD\xBB");
  console.moveCursor(1, 25);
  type("q");
  EXPECT_EQ(console.readKey(), 'q');
  EXPECT_EQ(console.writeCalls(), 1u);

  EmulatedTerminal terminal;
  terminal.fillWithOldContents();
  std::string sent = readUntil("\x1b[25H");
  ASSERT_EQ(sent.substr(0, enterSequence.size()), enterSequence);
  EXPECT_EQ(onlyCursorPositionsAndGlyphs(sent.substr(enterSequence.size())), "");
  terminal.feed(sent);
  for (int column = 1; column <= 14; ++column) {
    EXPECT_EQ(terminal.glyph(column, 1), cp437ToUnicode(console.screen().cell(column, 1)));
  }
  EXPECT_EQ(terminal.glyph(15, 1), EmulatedTerminal::oldContents(15, 1));
  EXPECT_EQ(terminal.glyph(1, 2), EmulatedTerminal::oldContents(1, 2));
  EXPECT_EQ(terminal.cursorRow(), 25);

  // A key already decoded is handed out without sending anything.
  type("\x1b[B");
  console.writeText("!");
  EXPECT_EQ(console.readKey(), 0);
  uint64_t writes = console.writeCalls();
  EXPECT_EQ(console.readKey(), 80);
  EXPECT_EQ(console.writeCalls(), writes);
}

TEST_F(TerminalConsoleTest, ResizeSendsEverythingAgainFromAnAbsolutePlace) {
  TerminalConsole console(slave, slave);
  console.writeText("first");
  console.moveCursor(30, 12);
  console.writeText("second");
  type("a");
  EXPECT_EQ(console.readKey(), 'a');
  uint64_t firstFrame = readUntil("\x1b[12;36H").size();

  ::raise(SIGWINCH);
  type("b");
  EXPECT_EQ(console.readKey(), 'b');
  EmulatedTerminal terminal;
  terminal.fillWithOldContents();
  std::string resent = readUntil("\x1b[12;36H");
  // Where the terminal's cursor was is unknown after a resize: the first
  // cell goes to its place with a CUP, not with a move relative to it.
  EXPECT_EQ(resent.substr(0, 3), "\x1b[H");
  terminal.feed(resent);
  EXPECT_EQ(terminal.glyph(1, 1), U'f');
  EXPECT_EQ(terminal.glyph(5, 1), U't');
  EXPECT_EQ(terminal.glyph(30, 12), U's');
  EXPECT_EQ(terminal.glyph(35, 12), U'd');
  EXPECT_EQ(terminal.glyph(6, 1), EmulatedTerminal::oldContents(6, 1));
  EXPECT_EQ(console.bytesWritten(), firstFrame + resent.size());
}

TEST_F(TerminalConsoleTest, ResizeDuringTheReadDoesNotLoseTheNextKey) {
  startChild();
  waitUntilChildSleeps();
  ASSERT_EQ(::kill(child, SIGWINCH), 0);
  // The screen is sent again: the read was interrupted and the console
  // went on, not taking that for a lost terminal.
  readUntil("ready\x1b[1;6H");
  type("k");
  EXPECT_EQ(childKey(), 'k');
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the child ended";
}

TEST_F(TerminalConsoleTest, LostTerminalEndsAsAHangUpDoes) {
  startChild();
  ::close(master);
  master = -1;
  int status = waitChild();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

TEST_F(TerminalConsoleTest, EveryEndingSignalGivesTheTerminalBackAndTakesItsCourse) {
  struct Case {
    const char* what;
    int signal;
    // How the signal comes: sent by another process, typed, or a real fault
    // (a write to read-only memory, made when the key '!' comes).
    enum { sent, typed, fault } how;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, Case::sent},      {"SIGHUP", SIGHUP, Case::sent},     {"SIGINT", SIGINT, Case::sent},
      {"Ctrl-C typed", SIGINT, Case::typed}, {"SIGQUIT", SIGQUIT, Case::sent},   {"SIGUSR1", SIGUSR1, Case::sent},
      {"SIGUSR2", SIGUSR2, Case::sent},      {"SIGALRM", SIGALRM, Case::sent},   {"SIGVTALRM", SIGVTALRM, Case::sent},
      {"SIGPROF", SIGPROF, Case::sent},      {"SIGXCPU", SIGXCPU, Case::sent},   {"SIGPIPE", SIGPIPE, Case::sent},
      {"SIGSEGV", SIGSEGV, Case::sent},      {"SIGBUS", SIGBUS, Case::sent},     {"SIGILL", SIGILL, Case::sent},
      {"SIGFPE", SIGFPE, Case::sent},        {"SIGABRT", SIGABRT, Case::sent},   {"SIGSYS", SIGSYS, Case::sent},
      {"SIGTRAP", SIGTRAP, Case::sent},      {"SIGRTMIN", SIGRTMIN, Case::sent}, {"a fault", SIGSEGV, Case::fault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    open(80, 25);
    // The caller's disposition is the default (a sanitizer's own handler
    // set aside).
    startChild([&] { ::signal(c.signal, SIG_DFL); },
               [](int code) {
                 if (code != '!') return;
                 void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                 *static_cast<volatile char*>(page) = 1;
               });
    waitUntilChildSleeps();
    if (c.how == Case::typed) {
      type("\x03");
    } else if (c.how == Case::fault) {
      type("!");
    } else {
      ::kill(child, c.signal);
    }
    int status = waitChild();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    std::string sent = readUntil(leaveSequence);
    // The cursor goes below the screen first.
    EXPECT_NE(sent.find("\x1b[25H"), std::string::npos);
    expectSameModes(modes(), before);
  }
}

// The signals whose default action ends a process, as the kernel shows
// them: each raised in a child of its own with the default disposition.
// 32 and 33 are the C library's own, below SIGRTMIN; SIGKILL cannot be
// caught.
std::vector<int> signalsThatEndAProcess() {
  std::vector<int> ending;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if ((signal > SIGSYS && signal < SIGRTMIN) || signal == SIGKILL || signal == SIGSTOP) continue;
    const pid_t pid = ::fork();
    if (pid == 0) {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::signal(signal, SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      ::sigprocmask(SIG_SETMASK, &set, nullptr);
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == signal) {
      ending.push_back(signal);
    }
  }
  return ending;
}

TEST_F(TerminalConsoleTest, EverySignalThatEndsAProcessGivesTheTerminalBackFirst) {
  const std::vector<int> ending = signalsThatEndAProcess();
  // The probe found the signals it is meant to find, those easily left out among them.
  for (int named : {SIGHUP, SIGTERM, SIGIO, SIGTRAP, SIGSYS, SIGPWR, SIGSTKFLT, SIGXFSZ, SIGRTMIN, SIGRTMAX}) {
    EXPECT_NE(std::find(ending.begin(), ending.end(), named), ending.end()) << "signal " << named;
  }
  for (int signal : ending) {
    const char* name = ::sigabbrev_np(signal);
    SCOPED_TRACE("signal " + std::to_string(signal) + " (" + (name ? name : "real-time") + ")");
    TearDown();
    open(80, 25);
    startChild([&] { ::signal(signal, SIG_DFL); });
    waitUntilChildSleeps();
    ASSERT_EQ(::kill(child, signal), 0);
    if (signal == SIGXFSZ) {
      // Ignored: a write past a file size limit fails instead.
      type("x");
      EXPECT_EQ(childKey(), 'x');
      EXPECT_TRUE(isRaw(modes()));
      continue;
    }
    const int status = waitChild();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    readUntil(leaveSequence);
    expectSameModes(modes(), before);
  }
}

TEST_F(TerminalConsoleTest, SignalsTheCallerIgnoresStayIgnored) {
  startChild([] { ::signal(SIGHUP, SIG_IGN); });
  waitUntilChildSleeps();
  ASSERT_EQ(::kill(child, SIGHUP), 0);
  type("h");
  EXPECT_EQ(childKey(), 'h');
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the child ended";

  ::signal(SIGUSR1, SIG_IGN);
  {
    TerminalConsole console(slave, slave);
    struct sigaction during {};
    ::sigaction(SIGUSR1, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
  }
  ::signal(SIGUSR1, SIG_DFL);
}

TEST_F(TerminalConsoleTest, StopGivesTheTerminalBackAndGoingOnTakesItAndRepaints) {
  for (const char* how : {"SIGTSTP", "Ctrl-Z typed"}) {
    SCOPED_TRACE(how);
    TearDown();
    open(80, 25);
    startChild();
    waitUntilChildSleeps();
    if (std::string(how) == "SIGTSTP") {
      ::kill(child, SIGTSTP);
    } else {
      type("\x1a");
    }
    int status = waitChild(WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    readUntil(leaveSequence);
    expectSameModes(modes(), before);

    ::kill(child, SIGCONT);
    // Taken again: raw mode, bracketed paste, and every cell sent again.
    std::string again = readUntil("ready\x1b[1;6H");
    EXPECT_NE(again.find(enterSequence), std::string::npos);
    EXPECT_TRUE(isRaw(modes()));
    type("x");
    EXPECT_EQ(childKey(), 'x');
  }
}

TEST_F(TerminalConsoleTest, TooSmallWindowShowsOnlyANoticeAndTakesOnlyEsc) {
  TerminalConsole console(slave, slave);
  for (int row = 1; row <= 24; ++row) {
    console.moveCursor(1, row);
    console.writeText(Text("row ") + Text(std::to_string(row)));
  }
  console.moveCursor(1, 25);
  type("a");
  EXPECT_EQ(console.readKey(), 'a');
  readUntil("\x1b[25H");

  resize(60, 20);
  ::raise(SIGWINCH);
  console.moveCursor(1, 2);
  console.writeText("drawn while small");
  console.moveCursor(1, 25);
  type("x\r \x1b[B\x1b[6~\x1a\x1b");
  EXPECT_EQ(console.readKey(), 27);
  EmulatedTerminal small(60, 20);
  small.fillWithOldContents();
  const std::string notice = "Tabulith needs 80x24; the window is 60x20";
  small.feed(readUntil(notice));
  for (int row = 1; row <= 20; ++row) {
    for (int column = 1; column <= 60; ++column) {
      char32_t expected = row == 1 && column <= static_cast<int>(notice.size()) ? notice[column - 1] : U' ';
      ASSERT_EQ(small.glyph(column, row), expected) << column << ", " << row;
    }
  }

  // Big enough again: everything the program drew is there, nothing else.
  resize(80, 24);
  ::raise(SIGWINCH);
  type("b");
  EXPECT_EQ(console.readKey(), 'b');
  EmulatedTerminal big(80, 24);
  big.fillWithOldContents();
  big.feed(readUntil("\x1b[?25l"));
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(big.glyph(column, row), cp437ToUnicode(console.screen().cell(column, row))) << column << ", " << row;
    }
  }
}

TEST_F(TerminalConsoleTest, FinishLeavesTheCursorOnAFreshLineBelowTheScreen) {
  struct Case {
    const char* what;
    int windowRows;
    int lastRowDrawn;
    int cursorRow;   // where the report starts
    int scrolledBy;  // rows the window scrolled to make room
  };
  const Case cases[] = {
      {"a full screen, cursor in an editor", 25, 24, 25, 0},
      {"a message on rows 3 and 4", 25, 4, 5, 0},
      {"a full screen in 80x24", 24, 24, 24, 1},
      {"a full screen in a taller window", 30, 24, 25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    open(80, c.windowRows);
    EmulatedTerminal terminal(80, c.windowRows);
    terminal.fillWithOldContents();
    {
      TerminalConsole console(slave, slave);
      for (int row = 1; row <= c.lastRowDrawn; ++row) {
        console.moveCursor(1, row);
        console.writeText("drawn");
      }
      console.moveCursor(20, 12);
      console.finish();
    }
    terminal.feed(readUntil(leaveSequence));
    EXPECT_EQ(terminal.cursorRow(), c.cursorRow);
    EXPECT_EQ(terminal.cursorColumn(), 1);
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(terminal.glyph(column, c.cursorRow), U' ') << column;
    EXPECT_EQ(terminal.glyph(1, c.lastRowDrawn - c.scrolledBy), U'd');
  }
}

TEST_F(TerminalConsoleTest, TellsWhyATerminalWillNotDo) {
  EXPECT_EQ(TerminalConsole::whyUnusable(slave, slave), "");

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  EXPECT_EQ(TerminalConsole::whyUnusable(pipeFds[0], slave), "tabulith: standard input is not a terminal");
  EXPECT_EQ(TerminalConsole::whyUnusable(slave, pipeFds[1]), "tabulith: standard output is not a terminal");
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);

  struct Size {
    unsigned short columns, rows;
    const char* why;
  };
  const Size sizes[] = {
      {70, 20, "tabulith: the terminal is 70x20; it must be at least 80 columns by 24 rows"},
      {79, 40, "tabulith: the terminal is 79x40; it must be at least 80 columns by 24 rows"},
      {132, 23, "tabulith: the terminal is 132x23; it must be at least 80 columns by 24 rows"},
      {80, 24, ""},
      {80, 25, ""},
      {200, 60, ""},
      {0, 0, ""},  // a terminal that knows no size
  };
  for (const Size& s : sizes) {
    resize(s.columns, s.rows);
    EXPECT_EQ(TerminalConsole::whyUnusable(slave, slave), s.why) << s.columns << "x" << s.rows;
  }
}

}  // namespace
}  // namespace tabulith
