/*
 * Shows the program's screen in a Windows console window and turns console input into key codes.
 * readKey() drives it: it hands out queued codes and, once the queue is empty, draws and then
 * waits for input events. draw() compares the touched cells with frame_, the record of what the
 * console shows, and writes the rows that changed. finish() and endWith() both leave through
 * giveBack(), which restores the saved console state once.
 */
#include "console/windows_console.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/cp437.h"
#include "base/message.h"
#include "console/key_codes.h"
#include "console/windows_code_page.h"
#include "console/windows_keys.h"

namespace tabulith {

namespace {

constexpr uint8_t ctrlC = 3;
constexpr uint8_t ctrlZ = 26;
constexpr int statusInterrupted = 128 + 2;  // as SIGINT ends a process elsewhere
constexpr int statusHungUp = 128 + 1;       // as SIGHUP does

// The console the control handler acts on, and the lock that keeps the
// handler's thread from giving the console back in the middle of a draw.
std::atomic<WindowsConsole*> activeConsole{nullptr};
// Recursive because giveBack() holds it while calling draw(), which takes it again.
std::recursive_mutex consoleLock;

// Windows runs this on a thread of its own. FALSE passes the event on to the next handler;
// endWith() leaves through ExitProcess, so no case runs on into the next.
BOOL WINAPI onControlEvent(DWORD event) {
  WindowsConsole* console = activeConsole.load();
  if (console == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      console->endWith(statusInterrupted);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      console->endWith(statusHungUp);
    default:
      return FALSE;
  }
}

bool windowOf(HANDLE out, CONSOLE_SCREEN_BUFFER_INFO& info) { return ::GetConsoleScreenBufferInfo(out, &info) != 0; }

}  // namespace

// An empty result means the console can be used. GetConsoleMode fails on a pipe or a file, which
// is how redirection is noticed.
std::string WindowsConsole::whyUnusable() {
  DWORD mode = 0;
  if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode))
    return std::string(messagePrefix) + "standard input is not a console";
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleMode(out, &mode) || !windowOf(out, info))
    return std::string(messagePrefix) + "standard output is not a console";
  // srWindow's edges are inclusive: Left 0 and Right 79 make 80 columns.
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (width < 80 || height < 24) {
    return std::string(messagePrefix) + "the console window is " + std::to_string(width) + "x" +
           std::to_string(height) + "; it must be at least 80 columns by 24 rows";
  }
  return {};
}

// The state that giveBack() restores is read before anything is changed. The have flags note which
// readings worked, so a mode that could not be read is neither changed nor restored.
WindowsConsole::WindowsConsole() : in_(::GetStdHandle(STD_INPUT_HANDLE)), out_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
  haveInputMode_ = ::GetConsoleMode(in_, &savedInputMode_) != 0;
  haveOutputMode_ = ::GetConsoleMode(out_, &savedOutputMode_) != 0;
  haveCursor_ = ::GetConsoleCursorInfo(out_, &savedCursor_) != 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (windowOf(out_, info)) attributes_ = info.wAttributes;
  updateWindow();
  // What the console shows in the program's cells: a cell the program
  // never writes keeps it.
  for (CHAR_INFO& cell : frame_) {
    // These blanks remain where the read below fills nothing, such as row 25 of a 24-row window.
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = attributes_;
  }
  SMALL_RECT region{left_, top_, static_cast<SHORT>(left_ + columns - 1),
                    static_cast<SHORT>(top_ + std::min(windowRows_, rows) - 1)};
  ::ReadConsoleOutputW(out_, frame_.data(), COORD{columns, rows}, COORD{0, 0}, &region);

  // Set before the handler is registered and the modes change, so a control event from then on
  // finds the console to give back.
  activeConsole.store(this);
  ::SetConsoleCtrlHandler(onControlEvent, TRUE);
  if (haveInputMode_) {
    // No line editing, echo or processed input (Ctrl-C then comes as the
    // character 3); size changes come as events; the mouse selects nothing.
    ::SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  }
  if (haveOutputMode_) {
    // No wrap at the window's edge: a cursor left in column 80 stays there.
    ::SetConsoleMode(out_, ENABLE_PROCESSED_OUTPUT);
  }
}

WindowsConsole::~WindowsConsole() { finish(); }

void WindowsConsole::updateWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!windowOf(out_, info)) {
    windowColumns_ = columns;
    windowRows_ = rows;
    return;
  }
  // The window can lie anywhere in a larger screen buffer, so each position written is offset by
  // left_ and top_.
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  windowColumns_ = info.srWindow.Right - info.srWindow.Left + 1;
  windowRows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
}

// Rows count from 0 and both ends are included; first > last means nothing to draw.
void WindowsConsole::drawRows(int first, int last) {
  if (first > last) return;
  SMALL_RECT region{left_, static_cast<SHORT>(top_ + first), static_cast<SHORT>(left_ + columns - 1),
                    static_cast<SHORT>(top_ + last)};
  ::WriteConsoleOutputW(out_, frame_.data(), COORD{columns, rows}, COORD{0, static_cast<SHORT>(first)}, &region);
}

// In a 100 x 30 window this blanks 20 columns at the right of all 30 rows, then rows 26 to 30 in
// full.
void WindowsConsole::blankOutside() {
  DWORD done = 0;
  if (windowColumns_ > columns) {
    const auto width = static_cast<DWORD>(windowColumns_ - columns);
    for (int row = 0; row < windowRows_; ++row) {
      const COORD at{static_cast<SHORT>(left_ + columns), static_cast<SHORT>(top_ + row)};
      ::FillConsoleOutputCharacterW(out_, L' ', width, at, &done);
      ::FillConsoleOutputAttribute(out_, attributes_, width, at, &done);
    }
  }
  for (int row = rows; row < windowRows_; ++row) {
    const COORD at{left_, static_cast<SHORT>(top_ + row)};
    ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(windowColumns_), at, &done);
    ::FillConsoleOutputAttribute(out_, attributes_, static_cast<DWORD>(windowColumns_), at, &done);
  }
}

void WindowsConsole::clearWindow() {
  DWORD done = 0;
  for (int row = 0; row < windowRows_; ++row) {
    const COORD at{left_, static_cast<SHORT>(top_ + row)};
    ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(windowColumns_), at, &done);
    ::FillConsoleOutputAttribute(out_, attributes_, static_cast<DWORD>(windowColumns_), at, &done);
  }
}

void WindowsConsole::showNotice() {
  clearWindow();
  const std::string notice =
      "Tabulith needs 80x24; the window is " + std::to_string(windowColumns_) + "x" + std::to_string(windowRows_);
  std::wstring text(notice.begin(), notice.end());
  // Cut to the window's width, since the write itself does not stop at the window's edge.
  text.resize(std::min<size_t>(text.size(), static_cast<size_t>(std::max(windowColumns_, 1))));
  DWORD done = 0;
  ::WriteConsoleOutputCharacterW(out_, text.data(), static_cast<DWORD>(text.size()), COORD{left_, top_}, &done);
  // The cursor goes just after the text, or in the last column when the text fills the row: 30
  // columns give offset 29.
  const auto column = static_cast<SHORT>(std::min<size_t>(text.size(), static_cast<size_t>(windowColumns_ - 1)));
  ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left_ + column), top_});
  noticeShown_ = true;
}

void WindowsConsole::placeCursor() {
  const int row = screen_.cursorRow();
  const bool visible = row <= visibleRows();
  if (visible) {
    ::SetConsoleCursorPosition(
        out_, COORD{static_cast<SHORT>(left_ + screen_.cursorColumn() - 1), static_cast<SHORT>(top_ + row - 1)});
  }
  // Only a change of visibility is sent. The copy of savedCursor_ keeps the user's cursor size.
  if (visible != cursorVisible_ && haveCursor_) {
    CONSOLE_CURSOR_INFO cursor = savedCursor_;
    cursor.bVisible = visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(out_, &cursor);
  }
  cursorVisible_ = visible;
}

void WindowsConsole::draw() {
  std::lock_guard<std::recursive_mutex> hold(consoleLock);
  // Returning here leaves the touched cells marked, so what the program writes meanwhile is picked
  // up once the window is big enough.
  if (windowTooSmall()) {
    if (!noticeShown_) showNotice();
    return;
  }
  if (noticeShown_) {
    clearWindow();
    noticeShown_ = false;
    // clearWindow() does not update frame_, so comparing cells would miss what it erased; every
    // row has to be written again.
    redrawAll_ = true;
  }
  const CellBits touched = screen_.touchedCells();
  // An empty range until a cell differs. Changed cells 165 and 330 give rows 2 and 4, and row 3
  // between them is written too.
  int first = rows;
  int last = -1;
  for (int cell = nextSetBit(touched, 0); cell >= 0; cell = nextSetBit(touched, cell + 1)) {
    const auto glyph = static_cast<WCHAR>(cp437ToUnicode(screen_.cells()[static_cast<size_t>(cell)]));
    CHAR_INFO& shown = frame_[static_cast<size_t>(cell)];
    if (shown.Char.UnicodeChar == glyph && shown.Attributes == attributes_) continue;
    shown.Char.UnicodeChar = glyph;
    shown.Attributes = attributes_;
    first = std::min(first, cell / columns);
    last = std::max(last, cell / columns);
  }
  screen_.clearTouched();
  if (redrawAll_) {
    redrawAll_ = false;
    blankOutside();
    first = 0;
    last = rows - 1;
  }
  // With 24 rows visible, a change in row 25 alone gives first 24 and last 23, so nothing is
  // written; frame_ has it for the next full redraw.
  drawRows(first, std::min(last, visibleRows() - 1));
  placeCursor();
}

uint8_t WindowsConsole::readKey() {
  for (;;) {
    while (!keys_.empty()) {
      const uint8_t code = keys_.front();
      keys_.pop_front();
      // The code after a 0 belongs to it and is passed on unexamined, so a scan code of 3 is not
      // taken for Ctrl-C. The flags outlast the call because the pair takes two calls to return.
      if (scanCodeDue_) {
        scanCodeDue_ = false;
        if (dropScanCode_) continue;
        return code;
      }
      const bool tooSmall = windowTooSmall();
      if (code == 0) {
        scanCodeDue_ = true;
        // Decided once for the pair, so a resize between the two calls cannot split it.
        dropScanCode_ = tooSmall;
        if (tooSmall) continue;
        return code;
      }
      if (code == ctrlC) endWith(statusInterrupted);
      // While the window is too small to show the program, keys the user
      // cannot see the effect of are dropped; Esc still leaves. Ctrl-Z
      // stops nothing where there is no job control.
      if ((tooSmall && code != keyEscape) || code == ctrlZ) continue;
      return code;
    }

    // Drawing waits until the queue is empty, so keys typed ahead are handed out without a redraw
    // between them.
    draw();
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!::ReadConsoleInputW(in_, records, 64, &got)) endWith(statusHungUp);
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        updateWindow();
        redrawAll_ = true;
        // Makes draw() write the notice again with the new size if the window is still too small.
        noticeShown_ = false;
      } else if (record.EventType == KEY_EVENT) {
        uint8_t codes[2];
        const size_t count = windowsKeyCodes(record.Event.KeyEvent, codes);
        // A held key can arrive as one record: a two-code key with a repeat count of 3 queues six
        // codes, pair after pair. A count of 0 is taken as 1.
        for (WORD repeat = 0; repeat < std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1); ++repeat) {
          keys_.insert(keys_.end(), codes, codes + count);
        }
      }
    }
  }
}

void WindowsConsole::giveBack() {
  std::lock_guard<std::recursive_mutex> hold(consoleLock);
  if (finished_) return;
  // Set under the lock, so a second caller, on this thread or the handler's, returns without
  // restoring again.
  finished_ = true;
  activeConsole.store(nullptr);
  // Shows what was written since the last draw, while the console's modes are still the program's.
  draw();
  // Column 1 of the row below the last one that shows something.
  int below = 0;
  // Searches upwards: if row 10 is the last with a character other than a blank, below becomes 11.
  // An empty screen leaves 0, raised to 1 afterwards.
  for (int row = rows; row >= 1 && below == 0; --row) {
    for (int column = 1; column <= columns; ++column) {
      if (screen_.cell(column, row) != VirtualScreen::blank) {
        below = row + 1;
        break;
      }
    }
  }
  below = std::max(below, 1);
  if (windowTooSmall()) below = 2;  // below the notice
  if (below <= windowRows_) {
    ::SetConsoleCursorPosition(out_, COORD{left_, static_cast<SHORT>(top_ + below - 1)});
  } else {
    // No row left in the window: the last one, and a line end scrolls.
    ::SetConsoleCursorPosition(out_, COORD{left_, static_cast<SHORT>(top_ + windowRows_ - 1)});
    DWORD done = 0;
    ::WriteConsoleW(out_, L"\n", 1, &done, nullptr);
  }
  if (haveCursor_) ::SetConsoleCursorInfo(out_, &savedCursor_);
  if (haveOutputMode_) ::SetConsoleMode(out_, savedOutputMode_);
  if (haveInputMode_) ::SetConsoleMode(in_, savedInputMode_);
  restoreConsoleOutput();
  ::SetConsoleCtrlHandler(onControlEvent, FALSE);
}

void WindowsConsole::finish() { giveBack(); }

// ExitProcess does not unwind the stack, so the console is given back here rather than left to the
// destructor.
void WindowsConsole::endWith(int status) {
  giveBack();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace tabulith
