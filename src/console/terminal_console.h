#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/screen_console.h"
#include "console/terminal_output.h"

namespace tabulith {

// The console on a POSIX terminal. Output goes to the VirtualScreen of
// ScreenConsole; before each wait for a key the cells that changed are sent
// in one write(), as cursor positions and UTF-8 glyphs (TerminalOutput).
// Keys are decoded from the terminal's bytes by a KeyDecoder.
//
// The terminal is taken as it is: no alternate screen, nothing cleared at
// the start, colours never set, the cursor never hidden. Rows the program
// never draws keep what they showed before.
//
// Only one may exist at a time: the signal handlers it installs act on it.
class TerminalConsole : public ScreenConsole {
 public:
  // How long, in milliseconds, the rest of an escape sequence may take to
  // arrive before an ESC counts as the Esc key by itself.
  static constexpr int escapeWaitMs = 30;

  // Why the program cannot run on these file descriptors, as a one-line
  // message for standard error, or empty if it can: both must be terminals,
  // and the window at least 80 columns by 25 rows (a terminal that reports
  // no size at all is taken on trust).
  static std::string whyUnusable(int inFd, int outFd);

  // Saves the terminal modes of `inFd` and puts it in raw mode (no echo, no
  // line editing, no signals from keys, no flow control or newline mapping,
  // reads return every byte at once). Installs handlers: SIGTERM, SIGHUP and
  // SIGINT give the terminal back and end the process with status
  // 128 + signal; SIGWINCH makes the next flush send the whole screen again.
  TerminalConsole(int inFd, int outFd);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Sends what changed, then waits for the next key code.
  //
  // When the terminal is gone (end of input or a read error, as after a
  // hang-up) every call returns Esc (27). The program writes its file only
  // on a confirmed edit and every one of its screens gives way to Esc, so it
  // ends through its normal path with nothing lost. Should it still be
  // asking after a thousand of them, the terminal is given back and the
  // process ends with status 128 + SIGHUP.
  uint8_t readKey() override;

  // Sends what is unsent, gives the terminal its saved modes back, resets
  // the character attributes and shows the cursor, and puts back the signal
  // handlers that were there before. Later calls do nothing.
  void finish() override;

  // What went to the terminal so far: bytes, and the write() calls that
  // carried them.
  uint64_t bytesWritten() const { return bytesWritten_; }
  uint64_t writeCalls() const { return writeCalls_; }

 private:
  // Appends what changed on the screen to `out` and clears the dirty bits.
  void renderChanges(std::string& out);
  // Writes `bytes` with one write() call, more only if it is interrupted or
  // takes part of them. Gives up silently on an error.
  void send(std::string_view bytes);
  void installHandlers();
  void restoreHandlers();

  int inFd_;
  int outFd_;
  bool haveSavedModes_ = false;
  termios savedModes_{};
  static constexpr std::array<int, 4> handledSignals = {SIGTERM, SIGHUP, SIGINT, SIGWINCH};
  std::array<struct sigaction, handledSignals.size()> previousHandlers_{};
  bool finished_ = false;
  bool terminalGone_ = false;
  int escapesSinceGone_ = 0;

  KeyDecoder decoder_;
  TerminalOutput output_;
  std::string pending_;
  uint64_t bytesWritten_ = 0;
  uint64_t writeCalls_ = 0;
};

}  // namespace tabulith
