#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "console/screen_console.h"

namespace tabulith {

// The console on a Windows console window, through the classic console
// API (which every Windows console and Wine's have; their escape sequences
// are not relied on). Output goes to the VirtualScreen of ScreenConsole;
// before each wait for a key the rows that changed are drawn in one
// WriteConsoleOutputW, each code as its Unicode glyph in the attributes the
// console had, and the cursor is placed. Keys come from ReadConsoleInputW
// as the same codes the terminal's KeyDecoder gives (windows_keys.h); Esc
// acts at once, as no key sequence can follow it here.
//
// As on a terminal: the program's 80 x 25 cells are the top left of the
// window, a larger window is blanked outside them, the cursor is hidden
// while it rests below an 80 x 24 window, and a window below 80 x 24 shows
// only "Tabulith needs 80x24; the window is WxH" and drops every key but
// Esc and Ctrl-C until it is big enough again.
//
// Ctrl-C (as the console's control event, or as the character 3 that it
// gives with processed input off) and Ctrl-Break give the console back and
// end the process with status 130; a closed window, a logoff or a shutdown
// with 129, as a hang-up on a terminal. Ctrl-Z does nothing: Windows has no
// job control. Only one may exist at a time: the control handler acts on it.
class WindowsConsole final : public ScreenConsole {
 public:
  // Why the program cannot run on the process's console, as a one-line
  // message for standard error, or empty if it can: standard input and
  // output must be a console, its window at least 80 columns by 24 rows.
  static std::string whyUnusable();

  // Saves the console's input and output modes and its cursor, turns line
  // input, echo and processed input off and window size events on, and
  // installs the control handler.
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // Draws what changed, then waits for the next key code.
  uint8_t readKey() override;
  // Draws what is unsent, leaves the cursor at column 1 of a blank row
  // below everything drawn, and gives the console its modes, cursor, code
  // page and control handlers back. Later calls do nothing.
  void finish() override;

  // Gives the console back and ends the process with `status` (the
  // control handler's and a Ctrl-C key's way out).
  [[noreturn]] void endWith(int status);

 private:
  // The window's place in the screen buffer and its size.
  void updateWindow();
  void draw();
  void drawRows(int first, int last);
  void blankOutside();
  void clearWindow();
  void showNotice();
  void placeCursor();
  void giveBack();
  bool windowTooSmall() const { return windowColumns_ < 80 || windowRows_ < 24; }
  int visibleRows() const { return windowRows_ < rows ? windowRows_ : rows; }

  HANDLE in_;
  HANDLE out_;
  DWORD savedInputMode_ = 0;
  DWORD savedOutputMode_ = 0;
  bool haveInputMode_ = false;
  bool haveOutputMode_ = false;
  CONSOLE_CURSOR_INFO savedCursor_{};
  bool haveCursor_ = false;
  WORD attributes_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  bool finished_ = false;

  static constexpr int rows = VirtualScreen::rows;
  static constexpr int columns = VirtualScreen::columns;
  // What the console shows in the program's cells, as the last draw left them.
  std::array<CHAR_INFO, VirtualScreen::cellCount> frame_{};
  SHORT left_ = 0;
  SHORT top_ = 0;
  int windowColumns_ = columns;
  int windowRows_ = rows;
  bool redrawAll_ = true;
  bool noticeShown_ = false;
  bool cursorVisible_ = true;

  std::deque<uint8_t> keys_;
  // The key handed out last was a 0, so the next code is its scan code;
  // dropScanCode_ when that pair is being dropped.
  bool scanCodeDue_ = false;
  bool dropScanCode_ = false;
};

}  // namespace tabulith
