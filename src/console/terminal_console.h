#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/screen_console.h"
#include "console/terminal_output.h"
#include "console/terminal_profile.h"

namespace tabulith {

// The console on a POSIX terminal. Output goes to the VirtualScreen of
// ScreenConsole; before each wait for a key the cells that changed are sent
// in one write(), as cursor positions and glyphs (TerminalOutput). Keys are
// decoded from the terminal's bytes by a KeyDecoder.
//
// The terminal is taken as it is: no alternate screen, nothing cleared at
// the start, colours never set. Rows the program never draws keep what they
// showed before, but a window larger than the program's 80 x 25 cells is
// blanked outside them. Bracketed paste is on while the program runs, so a
// paste is never taken for keys.
//
// Besides the keys, the console looks after the terminal itself, so the
// program need not know:
//  - Ctrl-C ends the process as SIGINT does; Ctrl-Z stops it as SIGTSTP
//    does (both only where the caller left those signals alone);
//  - a stop (SIGTSTP) gives the terminal back first; when the process goes
//    on (SIGCONT) the terminal is taken again and the whole screen sent;
//  - a window resized below 80 x 24 shows only a notice of the size needed,
//    and then every key but Esc and Ctrl-C is dropped.
//
// Only one may exist at a time: the signal handlers it installs act on it.
// Final, as its destructor calls finish(): no class below it could have its
// own finish() run there.
class TerminalConsole final : public ScreenConsole {
 public:
  // Why the program cannot run on these file descriptors, as a one-line
  // message for standard error, or empty if it can: both must be terminals,
  // and the window at least 80 columns by 24 rows (a terminal that reports
  // no size at all is taken on trust).
  static std::string whyUnusable(int inFd, int outFd);

  // Saves the terminal modes of `inFd` and puts it in raw mode (no echo, no
  // line editing, no signals from keys, no flow control or newline mapping,
  // reads return every byte at once). Installs handlers:
  //  - every signal that ends a process by default gives the terminal back
  //    and then takes its default course (the process ends with the
  //    signal's usual status; a fault dumps core), except SIGXFSZ, which is
  //    ignored, so that writing past a file size limit fails with EFBIG;
  //  - SIGTSTP and SIGCONT stop and go on as described above; SIGWINCH
  //    makes the next flush send the whole screen again.
  // A signal the caller set to be ignored (nohup, for one) stays ignored.
  TerminalConsole(int inFd, int outFd, const TerminalProfile& profile = TerminalProfile());
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Sends what changed, then waits for the next key code. The rest of a
  // key sequence or a paste is waited for as long as the KeyDecoder says,
  // counted from the last byte that came.
  //
  // When the terminal is gone (end of input or a read error, as after a
  // hang-up) the terminal is given back as far as it can be and the process
  // ends with status 128 + SIGHUP, as a hang-up ends it. Nothing is lost:
  // the program writes its file only on a confirmed edit.
  uint8_t readKey() override;

  // Sends what is unsent, leaves the cursor at column 1 of a blank row
  // below everything drawn (where a report printed next starts), turns
  // bracketed paste off, resets the character attributes and shows the
  // cursor, gives the terminal its saved modes back, and puts back the
  // signal handlers that were there before. Later calls do nothing.
  void finish() override;

  // What went to the terminal so far: bytes, and the write() calls that
  // carried them.
  uint64_t bytesWritten() const { return bytesWritten_; }
  uint64_t writeCalls() const { return writeCalls_; }

 private:
  // Appends to `out` what the terminal needs to catch up with the screen
  // (TerminalOutput::render), then clears the screen's touched cells: the
  // next frame starts.
  void renderChanges(std::string& out);
  // Writes `bytes` with one write() call, more only if it is interrupted or
  // takes part of them. Gives up silently on an error.
  void send(std::string_view bytes);
  // Reads the window's size into the output; the handlers' bytes follow it.
  void updateWindowSize();
  void updateSignalBytes();
  void installHandlers();
  void restoreHandlers();
  // Raises `signal` for a key that stands for it, if its handler is ours.
  void raiseForKey(int signal);
  [[noreturn]] void endTerminalLost();

  int inFd_;
  int outFd_;
  bool haveSavedModes_ = false;
  termios savedModes_{};
  bool finished_ = false;
  bool entered_ = false;
  // The key handed out last was a 0, so the next code is its scan code;
  // dropScanCode_ when that pair is being dropped.
  bool scanCodeDue_ = false;
  bool dropScanCode_ = false;

  KeyDecoder decoder_;
  // When the last bytes came: the decoder's waits run from there.
  std::chrono::steady_clock::time_point lastInput_{};
  TerminalOutput output_;
  std::string pending_;
  uint64_t bytesWritten_ = 0;
  uint64_t writeCalls_ = 0;
};

}  // namespace tabulith
