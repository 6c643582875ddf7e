// The Windows console backend on a real console: cells drawn, the cursor
// placed, keys read, a window made too small and big again, the console's
// modes given back. It needs a console of 80 x 25 of its own (under Wine: a
// terminal window, such as a tmux pane), so it is a program of its own,
// which tests/windows/editor_session.sh runs in one.

#include "console/windows_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/commit_signals.h"
#include "console/key_codes.h"
#include "demo_target.h"
#include "support/faulty_file.h"
#include "target/windows_file.h"

namespace tabulith {
namespace {

HANDLE input() { return ::GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

void typeKey(WORD virtualKey, wchar_t ch) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  DWORD written = 0;
  ASSERT_TRUE(::WriteConsoleInputW(input(), &record, 1, &written));
}

// The window made `columns` x `rows`, and the event that says so.
void resizeWindow(SHORT columns, SHORT rows) {
  const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  ASSERT_TRUE(::SetConsoleWindowInfo(output(), TRUE, &window));
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = COORD{80, 25};
  DWORD written = 0;
  ASSERT_TRUE(::WriteConsoleInputW(input(), &record, 1, &written));
}

// Row `row` of the console's top left 80 x 25 cells, its first `columns`.
std::wstring shownRow(int row, int columns = 80) {
  std::vector<CHAR_INFO> cells(80 * 25);
  SMALL_RECT region{0, 0, 79, 24};
  EXPECT_TRUE(::ReadConsoleOutputW(output(), cells.data(), COORD{80, 25}, COORD{0, 0}, &region));
  std::wstring text;
  for (int column = 0; column < columns; ++column)
    text += cells[static_cast<size_t>((row - 1) * 80 + column)].Char.UnicodeChar;
  return text;
}

COORD shownCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output(), &info);
  return info.dwCursorPosition;
}

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WindowsConsole::whyUnusable(), "") << "run in a console of 80 x 25";
    const SMALL_RECT window{0, 0, 79, 24};
    ::SetConsoleWindowInfo(output(), TRUE, &window);
    ::FlushConsoleInputBuffer(input());
  }
};

TEST_F(WindowsConsoleTest, DrawsTheScreensCellsAsTheirGlyphsAndPlacesTheCursor) {
  WindowsConsole console;
  console.moveCursor(1, 1);
  console.writeText("Tabulith ");
  for (int code : {205, 186, 201, 179, 196, 130}) console.writeChar(static_cast<uint8_t>(code));
  console.moveCursor(77, 25);
  console.writeText("end");  // up to the last cell but one: the last one would scroll the screen
  console.moveCursor(5, 3);
  typeKey('X', L'x');
  EXPECT_EQ(console.readKey(), 'x');
  EXPECT_EQ(shownRow(1).substr(0, 15), L"Tabulith \u2550\u2551\u2554\u2502\u2500\u00e9");
  EXPECT_EQ(shownRow(25).substr(76, 3), L"end");
  EXPECT_EQ(shownRow(1).substr(0, 8), L"Tabulith") << "nothing scrolled";
  const COORD cursor = shownCursor();
  EXPECT_EQ(cursor.X, 4);
  EXPECT_EQ(cursor.Y, 2);
}

TEST_F(WindowsConsoleTest, ReadsKeysAsTheTerminalsCodes) {
  WindowsConsole console;
  typeKey(VK_UP, 0);
  typeKey(VK_ESCAPE, 0);
  typeKey(VK_RETURN, L'\r');
  EXPECT_EQ(console.readKey(), 0);
  EXPECT_EQ(console.readKey(), keyUp);
  EXPECT_EQ(console.readKey(), keyEscape);
  EXPECT_EQ(console.readKey(), keyEnter);
}

TEST_F(WindowsConsoleTest, AWindowTooSmallShowsANoticeAndDropsKeysButEsc) {
  WindowsConsole console;
  console.moveCursor(1, 1);
  console.writeText("Tabulith");
  typeKey('A', L'a');
  EXPECT_EQ(console.readKey(), 'a');

  resizeWindow(70, 20);
  typeKey(VK_DOWN, 0);
  typeKey('B', L'b');
  typeKey(VK_ESCAPE, 0);
  EXPECT_EQ(console.readKey(), keyEscape) << "Down and b dropped";
  // The notice is drawn before the next wait for a key.
  typeKey(VK_ESCAPE, 0);
  EXPECT_EQ(console.readKey(), keyEscape);
  EXPECT_EQ(shownRow(1, 70).substr(0, 41), L"Tabulith needs 80x24; the window is 70x20");
  EXPECT_EQ(shownRow(2, 70), std::wstring(70, L' ')) << "the rest of the window blank";

  resizeWindow(80, 25);
  typeKey('C', L'c');
  EXPECT_EQ(console.readKey(), 'c');
  typeKey('D', L'd');
  EXPECT_EQ(console.readKey(), 'd');
  EXPECT_EQ(shownRow(1).substr(0, 12), L"Tabulith    ") << "the program's cells again, the notice gone";
}

TEST_F(WindowsConsoleTest, GivesTheConsoleItsModesAndCursorBack) {
  DWORD inputMode = 0, outputMode = 0;
  ASSERT_TRUE(::GetConsoleMode(input(), &inputMode));
  ASSERT_TRUE(::GetConsoleMode(output(), &outputMode));
  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(::GetConsoleCursorInfo(output(), &cursor));
  {
    WindowsConsole console;
    DWORD during = 0;
    ::GetConsoleMode(input(), &during);
    EXPECT_EQ(during & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT), 0u);
    console.moveCursor(1, 1);
    console.writeText("x");
    console.finish();
    console.finish();  // a second call does nothing
  }
  DWORD after = 0;
  ::GetConsoleMode(input(), &after);
  EXPECT_EQ(after, inputMode);
  ::GetConsoleMode(output(), &after);
  EXPECT_EQ(after, outputMode);
  CONSOLE_CURSOR_INFO cursorAfter{};
  ::GetConsoleCursorInfo(output(), &cursorAfter);
  EXPECT_EQ(cursorAfter.bVisible, cursor.bVisible);
  EXPECT_EQ(cursorAfter.dwSize, cursor.dwSize);
}

// With processed input off, a real console gives Ctrl-C as the character
// 3: the console is given back and the process ends with 130, as SIGINT
// ends it elsewhere. (Run in a process of its own.)
TEST_F(WindowsConsoleTest, CtrlCAsACharacterEndsTheProcessWith130) {
  EXPECT_EXIT(
      {
        WindowsConsole console;
        typeKey('C', 3);
        console.readKey();
      },
      ::testing::ExitedWithCode(130), "");
}

// A command's commit holds a Ctrl-C from the console until it takes it,
// as it holds SIGINT elsewhere: the process goes on.
TEST(CommitSignalsTest, HoldACtrlCUntilTheCommitTakesIt) {
  CommitSignals signals;
  EXPECT_EQ(signals.take(), 0) << "nothing came yet";
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // The handler runs on a thread of its own.
  int taken = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (taken == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    taken = signals.take();
  }
  EXPECT_EQ(taken, SIGINT);
  EXPECT_EQ(signals.take(), 0) << "taken once";
  EXPECT_STREQ(heldSignalName(SIGINT), "Ctrl-C");
}

// `tabulith set` on a demo file through the Windows file layer, with
// `action` run just before the file's first write call: status, errors,
// and the file's bytes after.
struct SetRun {
  int status = -1;
  std::string errors;
  std::vector<uint8_t> bytes;
  int firstWriteCall = 0;
};
SetRun runSet(int actionCall, const std::function<void()>& action) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tabulith-commit-" + std::to_string(::GetCurrentProcessId()) + ".exe");
  const std::vector<uint8_t> demo = DemoTarget().bytes();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(demo.data()), static_cast<std::streamsize>(demo.size()));
  }
  WindowsFileOpener windows;
  WindowsFileOpener reading(WindowsFileOpener::Access::readOnly);
  FaultyFileOpener writing(windows, 0, 0);
  if (action) writing.beforeCall(actionCall, action);
  CommandFiles files{reading, writing};
  const std::u8string name = file.u8string();
  const std::string path(name.begin(), name.end());
  const char* argv[] = {"tabulith", "set", "-f", path.c_str(), "units", "0", "hit", "200"};
  std::istringstream in;
  std::ostringstream out, errors;
  SetRun run;
  run.status = runCommandLine(8, argv, files, in, out, errors).status;
  run.errors = errors.str();
  for (int i = 0; i < writing.callCount(); ++i) {
    if (writing.callKinds()[static_cast<size_t>(i)] == MemoryFile::Op::write) {
      run.firstWriteCall = i + 1;
      break;
    }
  }
  std::ifstream back(file, std::ios::binary);
  run.bytes.assign(std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>());
  back.close();
  std::filesystem::remove(file);
  return run;
}

// A Ctrl-C that comes while a command writes: the write is undone, and the
// command ends with 130 and says why, the file as it was.
TEST(CommitSignalsTest, ACtrlCDuringACommandsWriteUndoesIt) {
  const SetRun clean = runSet(0, nullptr);
  ASSERT_EQ(clean.status, 0) << clean.errors;
  ASSERT_GT(clean.firstWriteCall, 0);
  EXPECT_NE(clean.bytes, DemoTarget().bytes()) << "the value written";

  const SetRun interrupted = runSet(clean.firstWriteCall, [] {
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    // The handler's thread takes it meanwhile; the write goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  });
  EXPECT_EQ(interrupted.status, 130) << interrupted.errors;
  EXPECT_NE(interrupted.errors.find("Ctrl-C came during the write"), std::string::npos) << interrupted.errors;
  EXPECT_EQ(interrupted.bytes, DemoTarget().bytes()) << "the old bytes written back";
}

}  // namespace
}  // namespace tabulith

// The console is the test's own screen: nothing of GoogleTest's may print
// on it. The results go to the file --gtest_output names.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  return RUN_ALL_TESTS();
}
