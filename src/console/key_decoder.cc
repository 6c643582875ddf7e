#include "console/key_decoder.h"

#include <optional>

#include "base/cp437.h"
#include "console/key_codes.h"

namespace tabulith {
namespace {

constexpr uint8_t escape = 0x1B;  // the byte ESC, which also begins sequences
// A bracketed paste ends with this; everything before it is the paste.
constexpr char pasteEnd[] = "\x1b[201~";
constexpr int pasteEndLength = sizeof pasteEnd - 1;
// The number of a CSI ~ sequence that starts a bracketed paste.
constexpr int pasteStart = 200;

// The key that ends a CSI or SS3 sequence with a letter: xterm's arrows,
// Home, End and F1 to F4 (with or without modifier parameters), rxvt's
// shifted (CSI) and control (SS3) arrows in lower case, Shift-Tab.
std::optional<uint8_t> letterKey(uint8_t final) {
  switch (final) {
    case 'A':
    case 'a':
      return keyUp;
    case 'B':
    case 'b':
      return keyDown;
    case 'C':
    case 'c':
      return keyRight;
    case 'D':
    case 'd':
      return keyLeft;
    case 'H':
      return keyHome;
    case 'F':
      return keyEnd;
    case 'P':
      return keyF1;
    case 'Q':
      return static_cast<uint8_t>(keyF1 + 1);
    case 'R':
      return static_cast<uint8_t>(keyF1 + 2);
    case 'S':
      return static_cast<uint8_t>(keyF1 + 3);
    case 'Z':
      return keyShiftTab;
    default:
      return std::nullopt;
  }
}

// The key of a VT220-style ESC [ n ~ sequence (rxvt also ends it with $ for
// Shift, ^ for Ctrl and @ for both). 1 and 4 are the Home and End of the
// Linux console, screen and tmux, 7 and 8 those of rxvt.
std::optional<uint8_t> numberedKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return keyHome;
    case 2:
      return keyInsert;
    case 3:
      return keyDelete;
    case 4:
    case 8:
      return keyEnd;
    case 5:
      return keyPageUp;
    case 6:
      return keyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(keyF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(keyF6 + (n - 17));
    case 23:
      return keyF11;
    case 24:
      return keyF12;
    default:
      return std::nullopt;
  }
}

// The character of an application keypad key, ESC O and a final.
std::optional<uint8_t> keypadCharacter(uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<uint8_t>('0' + (final - 'p'));
  switch (final) {
    case 'M':
      return uint8_t{13};
    case 'X':
      return uint8_t{'='};
    case 'j':
      return uint8_t{'*'};
    case 'k':
      return uint8_t{'+'};
    case 'l':
      return uint8_t{','};
    case 'm':
      return uint8_t{'-'};
    case 'n':
      return uint8_t{'.'};
    case 'o':
      return uint8_t{'/'};
    default:
      return std::nullopt;
  }
}

bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

std::optional<uint8_t> altScanCode(uint8_t ch) {
  static constexpr char rows[3][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t rowStarts[3] = {16, 30, 44};
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(120 + (ch - '1'));
  if (ch == '0') return uint8_t{129};
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; rows[r][i] != '\0'; ++i) {
      if (rows[r][i] == ch) return static_cast<uint8_t>(rowStarts[r] + i);
    }
  }
  return std::nullopt;
}

uint8_t KeyDecoder::nextKey() {
  uint8_t code = keys_.front();
  keys_.pop_front();
  return code;
}

void KeyDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::ground:
      feedGround(byte);
      break;
    case State::escape:
      feedEscape(byte);
      break;
    case State::csi:
      feedCsi(byte);
      break;
    case State::ss3:
      feedSs3(byte);
      break;
    case State::linuxFunction:
      feedLinuxFunction(byte);
      break;
    case State::mouse:
      if (--mouseBytesLeft_ == 0) state_ = State::ground;
      break;
    case State::paste:
      feedPaste(byte);
      break;
    case State::utf8:
      feedUtf8(byte);
      break;
  }
}

int KeyDecoder::waitMs() const {
  if (state_ == State::ground) return -1;
  return state_ == State::paste ? pasteWaitMs : sequenceWaitMs;
}

void KeyDecoder::pause(int ms) {
  if (incomplete() && ms >= waitMs()) timeout();
}

void KeyDecoder::timeout() {
  if (state_ == State::escape) push(escape);
  if (state_ == State::ss3 && bodyLength_ == 0 && !overlong_) pushScan(keyAltO);
  state_ = State::ground;
}

void KeyDecoder::feedGround(uint8_t byte) {
  if (byte == escape) {
    state_ = State::escape;
  } else if (byte == 0) {
    pushScan(keyCtrlAt);
  } else if (byte == 127 || byte == 8) {
    push(keyBackspace);
  } else if (byte == 10 || byte == 13) {
    push(keyEnter);
  } else if (byte < 0x80) {
    push(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // A UTF-8 lead byte; C0, C1 and F5 to FF never start a valid character
    // and stray continuation bytes have nothing to continue: both are dropped.
    state_ = State::utf8;
    utf8Low_ = 0x80;
    utf8High_ = 0xBF;
    if (byte < 0xE0) {
      utf8Left_ = 1;
      codePoint_ = byte & 0x1Fu;
    } else if (byte < 0xF0) {
      utf8Left_ = 2;
      codePoint_ = byte & 0x0Fu;
      if (byte == 0xE0) utf8Low_ = 0xA0;   // overlong
      if (byte == 0xED) utf8High_ = 0x9F;  // surrogates
    } else {
      utf8Left_ = 3;
      codePoint_ = byte & 0x07u;
      if (byte == 0xF0) utf8Low_ = 0x90;   // overlong
      if (byte == 0xF4) utf8High_ = 0x8F;  // beyond U+10FFFF
    }
  }
}

void KeyDecoder::feedEscape(uint8_t byte) {
  state_ = State::ground;
  if (byte == '[') {
    startSequence(State::csi);
  } else if (byte == 'O') {
    startSequence(State::ss3);
  } else if (byte == escape) {
    // The first ESC was the Esc key; the second starts anew.
    push(escape);
    state_ = State::escape;
  } else if (auto scan = altScanCode(byte)) {
    pushScan(*scan);
  }
  // Any other byte after ESC is an Alt key the PC has no code for: dropped.
}

void KeyDecoder::feedCsi(uint8_t byte) {
  if (byte == '[' && bodyLength_ == 0 && !overlong_) {
    state_ = State::linuxFunction;
  } else if (byte == 'M' && bodyLength_ == 0 && !overlong_) {
    // An X10 mouse report: button, column and row follow as one byte each,
    // of any value.
    state_ = State::mouse;
    mouseBytesLeft_ = 3;
  } else if (byte == '$' || isFinal(byte)) {
    // rxvt ends its shifted keys with $, which is an intermediate byte elsewhere.
    state_ = State::ground;
    finishCsi(byte);
  } else if (byte >= 0x20 && byte <= 0x3F) {
    collect(byte);
  } else {
    // No CSI holds this byte: the sequence so far is dropped and the byte
    // decoded on its own.
    state_ = State::ground;
    feedGround(byte);
  }
}

void KeyDecoder::feedSs3(uint8_t byte) {
  if (byte >= 0x30 && byte <= 0x3F) {
    collect(byte);
  } else if (isFinal(byte)) {
    state_ = State::ground;
    finishSs3(byte);
  } else if (byte >= 0x20 && byte <= 0x2F) {
    state_ = State::ground;
  } else {
    state_ = State::ground;
    feedGround(byte);
  }
}

void KeyDecoder::feedLinuxFunction(uint8_t byte) {
  state_ = State::ground;
  if (byte >= 'A' && byte <= 'E') {
    pushScan(static_cast<uint8_t>(keyF1 + (byte - 'A')));
  } else if (byte < 0x20 || byte > 0x7E) {
    feedGround(byte);
  }
}

void KeyDecoder::feedPaste(uint8_t byte) {
  if (byte == static_cast<uint8_t>(pasteEnd[pasteEndMatched_])) {
    if (++pasteEndMatched_ == pasteEndLength) state_ = State::ground;
  } else {
    pasteEndMatched_ = byte == escape ? 1 : 0;
  }
}

void KeyDecoder::feedUtf8(uint8_t byte) {
  if (byte < utf8Low_ || byte > utf8High_) {
    // The character is cut short: drop it, and decode the byte afresh (it may
    // be an ESC, a letter or the lead byte of the next character).
    state_ = State::ground;
    feedGround(byte);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (--utf8Left_ > 0) return;
  state_ = State::ground;
  if (auto code = unicodeToCp437(codePoint_)) push(*code);
}

void KeyDecoder::startSequence(State state) {
  state_ = state;
  bodyLength_ = 0;
  overlong_ = false;
}

void KeyDecoder::collect(uint8_t byte) {
  if (bodyLength_ == maxSequence) {
    overlong_ = true;
    return;
  }
  body_[bodyLength_++] = byte;
}

int KeyDecoder::firstParameter(int missing) const {
  int value = 0;
  int digits = 0;
  for (int i = 0; i < bodyLength_ && body_[i] >= '0' && body_[i] <= '9'; ++i) {
    if (value < 10000) value = value * 10 + (body_[i] - '0');
    ++digits;
  }
  return digits == 0 ? missing : value;
}

void KeyDecoder::finishCsi(uint8_t final) {
  if (overlong_) return;
  for (int i = 0; i < bodyLength_; ++i) {
    // Intermediate bytes and the private markers < = > ? belong to reports
    // and modes, never to a key.
    if (body_[i] < 0x30 || body_[i] >= 0x3C) return;
  }
  std::optional<uint8_t> scan;
  if (final == '~' && firstParameter(0) == pasteStart && bodyLength_ == 3) {
    state_ = State::paste;
    pasteEndMatched_ = 0;
    return;
  }
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    scan = numberedKey(firstParameter(0));
  } else {
    scan = letterKey(final);
  }
  if (scan) pushScan(*scan);
}

void KeyDecoder::finishSs3(uint8_t final) {
  if (overlong_) return;
  for (int i = 0; i < bodyLength_; ++i) {
    if (body_[i] >= 0x3C) return;
  }
  if (auto ch = keypadCharacter(final)) {
    push(*ch);
  } else if (auto scan = letterKey(final); scan && final != 'Z') {
    pushScan(*scan);
  }
}

}  // namespace tabulith
