#include "console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "emulated_terminal.h"

namespace tabulith {
namespace {

constexpr std::string_view restoreSequence = "\x1b[0m\x1b[?25h";

// A pseudo-terminal: the console runs on the slave side, the test types on
// and reads from the master side.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { open(80, 25); }
  void TearDown() override {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }

  void open(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0) << std::strerror(errno);
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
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

  std::vector<int> readKeys(TerminalConsole& console, size_t count) {
    std::vector<int> keys;
    while (keys.size() < count) keys.push_back(console.readKey());
    return keys;
  }

  int master = -1;
  int slave = -1;
  termios before{};
};

TEST_F(TerminalConsoleTest, RawWhileItLivesAndGivenBackExactly) {
  struct sigaction termBefore {};
  ::sigaction(SIGTERM, nullptr, &termBefore);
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

    console.writeText("bye");
    console.finish();
    expectSameModes(modes(), before);
    std::string sent = readUntil(restoreSequence);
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
}

TEST_F(TerminalConsoleTest, DecodesTypedKeys) {
  TerminalConsole console(slave, slave);
  // Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-V and Ctrl-Z would be taken by the line
  // discipline (signals, flow control, literal next) if raw mode were not on.
  type("\x1b[Ax\r\x7f\xc3\xa9\x1b[[A\x03\x13\x11\x16\x1a");
  EXPECT_EQ(readKeys(console, 12), (std::vector<int>{0, 72, 'x', 13, 8, 130, 0, 59, 3, 19, 17, 22}));
  EXPECT_EQ(console.readKey(), 26);
}

TEST_F(TerminalConsoleTest, LoneEscAfterTheWait) {
  TerminalConsole console(slave, slave);
  type("\x1b");
  EXPECT_EQ(console.readKey(), 27);
  type("\x1bx\x1b");
  EXPECT_EQ(readKeys(console, 3), (std::vector<int>{0, 45, 27}));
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
  EXPECT_EQ(onlyCursorPositionsAndGlyphs(sent), "");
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

TEST_F(TerminalConsoleTest, ResizeSendsEverythingAgain) {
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
  terminal.feed(resent);
  EXPECT_EQ(terminal.glyph(1, 1), U'f');
  EXPECT_EQ(terminal.glyph(5, 1), U't');
  EXPECT_EQ(terminal.glyph(30, 12), U's');
  EXPECT_EQ(terminal.glyph(35, 12), U'd');
  EXPECT_EQ(terminal.glyph(6, 1), EmulatedTerminal::oldContents(6, 1));
  EXPECT_EQ(console.bytesWritten(), firstFrame + resent.size());
}

TEST_F(TerminalConsoleTest, EndOfInputGivesEscForever) {
  TerminalConsole console(slave, slave);
  ::close(master);
  master = -1;
  EXPECT_EQ(readKeys(console, 3), (std::vector<int>{27, 27, 27}));
}

TEST_F(TerminalConsoleTest, EndingSignalGivesTheTerminalBack) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalConsole console(slave, slave);
    console.writeText("ready");
    console.readKey();  // waits until the signal ends the process
    ::_exit(99);
  }
  readUntil("ready\x1b[1;6H");
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  readUntil(restoreSequence);
  expectSameModes(modes(), before);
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
      {70, 20, "tabulith: the terminal is 70x20; it must be at least 80 columns by 25 rows"},
      {79, 40, "tabulith: the terminal is 79x40; it must be at least 80 columns by 25 rows"},
      {132, 24, "tabulith: the terminal is 132x24; it must be at least 80 columns by 25 rows"},
      {80, 25, ""},
      {200, 60, ""},
      {0, 0, ""},  // a terminal that knows no size
  };
  for (const Size& s : sizes) {
    winsize size{};
    size.ws_col = s.columns;
    size.ws_row = s.rows;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(TerminalConsole::whyUnusable(slave, slave), s.why) << s.columns << "x" << s.rows;
  }
}

}  // namespace
}  // namespace tabulith
