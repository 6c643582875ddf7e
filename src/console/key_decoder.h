#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace tabulith {

// The Alt scan code of a letter (either case) or digit: what Alt with that
// key gives after the 0.
std::optional<uint8_t> altScanCode(uint8_t ch);

// Turns the bytes a terminal sends for key presses into the one-byte key
// codes of the PC keyboard: a character arrives as its code page 437 code, a
// key without a character as 0 followed by its scan code. A pure function of
// the bytes fed and the pauses between them, so it is tested by feeding it.
//
// What comes in:
//  - printable characters and control codes give themselves, except that
//    127 and 8 give 8 (Backspace), 13 and 10 give 13 (Enter) and NUL
//    (Ctrl-Space, Ctrl-@) gives 0, 3;
//  - the CSI (ESC [) and SS3 (ESC O) sequences of xterm, the Linux console,
//    rxvt, tmux and screen for the arrows, Home, End, PgUp, PgDn, Insert,
//    Delete, F1 to F12 and Shift-Tab give 0 and the scan code, whatever
//    modifiers they carry; the application keypad's SS3 forms give their
//    characters (ESC O M is Enter);
//  - ESC and a letter or digit is Alt with that key: 0 and the Alt scan code;
//  - ESC and nothing more before timeout() is a lone Esc, 27; ESC ESC gives
//    27 for the first and starts anew at the second, so ESC before a whole
//    key sequence is Esc and then that key (tmux and screen send an Esc
//    pressed just before a cursor key that way; no key of the program uses
//    Alt with a cursor key); ESC O and nothing more is Alt-O;
//  - a UTF-8 character gives its code page 437 code, or nothing if it has none;
//  - a bracketed paste (ESC [ 200 ~ to ESC [ 201 ~, or to the timeout when
//    its end never comes) gives nothing, whatever it holds and however
//    slowly it comes: pasted text is never taken for keys;
//  - mouse reports (X10's ESC [ M and three bytes, SGR's ESC [ < ... M or m,
//    urxvt's ESC [ n ; n ; n M) and focus reports (ESC [ I, ESC [ O) give
//    nothing.
// Anything else (unknown sequences, a sequence cut short by the timeout,
// invalid UTF-8) is dropped without a trace. A byte that cannot belong to the
// sequence in progress (a control code, or a byte that cannot continue a
// UTF-8 character) ends that sequence and is then decoded on its own.
//
// The time between bytes decides only where a sequence ends: its bytes may
// come as far apart as sequenceWaitMs (over a slow link, or from a busy
// terminal) and still make one key or one report, and a lone ESC is the
// Esc key once that long has passed without another byte. A paste may pause
// for as long as pasteWaitMs.
class KeyDecoder {
 public:
  // The longest pause between the bytes of one key sequence, mouse report
  // or UTF-8 character, in milliseconds; also how long an Esc takes to act.
  static constexpr int sequenceWaitMs = 150;
  // The longest pause inside a bracketed paste: only its end marker ends
  // it, and only a lost end marker leaves it to this wait.
  static constexpr int pasteWaitMs = 2000;

  // Takes the next byte from the terminal.
  void feed(uint8_t byte);
  // No byte has come for `ms` milliseconds since the last one: if that is
  // waitMs() or more, the sequence in progress ends as timeout() ends it.
  void pause(int ms);
  // Nothing has come for a while although a sequence is incomplete: a lone
  // ESC becomes Esc, anything else begun is dropped.
  void timeout();
  // True while a sequence has begun and not ended; the caller then waits
  // up to waitMs() for more bytes before calling timeout().
  bool incomplete() const { return state_ != State::ground; }
  // How long the caller waits for the next byte of the sequence in
  // progress: pasteWaitMs inside a paste, sequenceWaitMs in any other
  // sequence, -1 (for ever) when none is in progress.
  int waitMs() const;

  // Decoded codes, oldest first. Both codes of a 0-and-scan-code pair are
  // queued together.
  bool hasKey() const { return !keys_.empty(); }
  uint8_t nextKey();

 private:
  enum class State { ground, escape, csi, ss3, linuxFunction, mouse, paste, utf8 };
  // Longest CSI or SS3 body kept; a longer one is garbage and is dropped
  // when it ends.
  static constexpr int maxSequence = 32;

  void feedGround(uint8_t byte);
  void feedEscape(uint8_t byte);
  void feedCsi(uint8_t byte);
  void feedSs3(uint8_t byte);
  void feedLinuxFunction(uint8_t byte);
  void feedPaste(uint8_t byte);
  void feedUtf8(uint8_t byte);
  void startSequence(State state);
  void collect(uint8_t byte);
  void finishCsi(uint8_t final);
  void finishSs3(uint8_t final);
  // The first parameter of the collected body, or `missing` if there is none.
  int firstParameter(int missing) const;

  void push(uint8_t code) { keys_.push_back(code); }
  void pushScan(uint8_t scanCode) {
    keys_.push_back(0);
    keys_.push_back(scanCode);
  }

  State state_ = State::ground;
  std::array<uint8_t, maxSequence> body_{};
  int bodyLength_ = 0;
  bool overlong_ = false;
  // Bytes of an X10 mouse report still to come; how much of the end of a
  // paste has come.
  int mouseBytesLeft_ = 0;
  int pasteEndMatched_ = 0;

  char32_t codePoint_ = 0;
  int utf8Left_ = 0;
  // The range the next UTF-8 continuation byte must lie in (narrower than
  // 0x80 to 0xBF after some lead bytes, to refuse overlong forms and surrogates).
  uint8_t utf8Low_ = 0x80;
  uint8_t utf8High_ = 0xBF;

  std::deque<uint8_t> keys_;
};

}  // namespace tabulith
