// The Windows console's key events give the codes that the terminal's
// decoder gives for the same keys, so the program sees one keyboard.

#include "console/windows_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace tabulith {
namespace {

std::vector<uint8_t> decoded(const std::string& bytes) {
  KeyDecoder decoder;
  for (char byte : bytes) decoder.feed(static_cast<uint8_t>(byte));
  // An ESC byte alone could still be the start of a longer sequence, so the decoder holds it back.
  // The timeout says that nothing more comes and makes it a key of its own.
  decoder.timeout();
  std::vector<uint8_t> codes;
  while (decoder.hasKey()) codes.push_back(decoder.nextKey());
  return codes;
}

std::vector<uint8_t> fromEvent(WORD virtualKey, WORD scanCode, wchar_t ch, DWORD state = 0, BOOL down = TRUE) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtualKey;
  key.wVirtualScanCode = scanCode;
  key.uChar.UnicodeChar = ch;
  key.dwControlKeyState = state;
  // An event gives at most two codes: one for a character, or a 0 followed by a second code for
  // keys such as the arrows. The count returned says how many of them are valid.
  uint8_t codes[2] = {};
  const size_t count = windowsKeyCodes(key, codes);
  return std::vector<uint8_t>(codes, codes + count);
}

// One key described twice, as the console's event and as the terminal's bytes.
struct SameKey {
  const char* name;
  WORD virtualKey;
  WORD scanCode;
  wchar_t ch;
  DWORD state;
  const char* terminalBytes;  // what xterm sends for the key ("" for NUL)
};

TEST(WindowsKeysTest, GiveTheTerminalDecodersCodesForTheSameKey) {
  // Texts such as "\x1b" "a" are written in two pieces because a hex escape takes in every hex
  // digit that follows it, so "\x1ba" would be read as one number. "\x1bQ" needs no split, as Q is
  // no hex digit.
  const SameKey cases[] = {
      {"Up", VK_UP, 0x48, 0, 0, "\x1b[A"},
      {"Down", VK_DOWN, 0x50, 0, 0, "\x1b[B"},
      {"Left", VK_LEFT, 0x4b, 0, 0, "\x1b[D"},
      {"Right", VK_RIGHT, 0x4d, 0, 0, "\x1b[C"},
      {"Home", VK_HOME, 0x47, 0, ENHANCED_KEY, "\x1b[H"},
      {"End", VK_END, 0x4f, 0, ENHANCED_KEY, "\x1b[F"},
      {"PgUp", VK_PRIOR, 0x49, 0, 0, "\x1b[5~"},
      {"PgDn", VK_NEXT, 0x51, 0, 0, "\x1b[6~"},
      {"Insert", VK_INSERT, 0x52, 0, 0, "\x1b[2~"},
      {"Delete", VK_DELETE, 0x53, 0, 0, "\x1b[3~"},
      {"F1", VK_F1, 0x3b, 0, 0, "\x1bOP"},
      {"F5", VK_F5, 0x3f, 0, 0, "\x1b[15~"},
      {"F10", VK_F10, 0x44, 0, 0, "\x1b[21~"},
      {"F11", VK_F11, 0x57, 0, 0, "\x1b[23~"},
      {"F12", VK_F12, 0x58, 0, 0, "\x1b[24~"},
      {"Shift-Tab", VK_TAB, 0x0f, L'\t', SHIFT_PRESSED, "\x1b[Z"},
      {"Tab", VK_TAB, 0x0f, L'\t', 0, "\t"},
      {"Esc as Wine gives it", VK_ESCAPE, 0x01, 0, 0, "\x1b"},
      {"Esc as Windows gives it", VK_ESCAPE, 0x01, 27, 0, "\x1b"},
      {"Enter", VK_RETURN, 0x1c, L'\r', 0, "\r"},
      {"Backspace", VK_BACK, 0x0e, 8, 0, "\x7f"},
      {"Ctrl-Backspace", VK_BACK, 0x0e, 127, LEFT_CTRL_PRESSED, "\x08"},
      {"Space", VK_SPACE, 0x39, L' ', 0, " "},
      {"a", 'A', 0x1e, L'a', 0, "a"},
      {"capital H", 'H', 0x23, L'H', SHIFT_PRESSED, "H"},
      {"digit", '7', 0x08, L'7', 0, "7"},
      {"e acute", 0, 0, L'\u00e9', 0, "\xc3\xa9"},
      {"a box-drawing character", 0, 0, L'\u2550', 0, "\xe2\x95\x90"},
      {"a character code page 437 lacks", 0, 0, L'\u20ac', 0, "\xe2\x82\xac"},
      {"Alt-a", 'A', 0x1e, L'a', LEFT_ALT_PRESSED,
       "\x1b"
       "a"},
      {"Alt-Q", 'Q', 0x10, L'Q', RIGHT_ALT_PRESSED | SHIFT_PRESSED, "\x1bQ"},
      {"Alt-1", '1', 0x02, L'1', LEFT_ALT_PRESSED,
       "\x1b"
       "1"},
      {"Alt-0", '0', 0x0b, L'0', LEFT_ALT_PRESSED,
       "\x1b"
       "0"},
      {"AltGr types its character", 'Q', 0x10, L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED, "@"},
      {"Ctrl-Space", VK_SPACE, 0x39, L' ', LEFT_CTRL_PRESSED, ""},
      {"Ctrl-@ as Wine gives it", '2', 0x03, 0, LEFT_CTRL_PRESSED | SHIFT_PRESSED, ""},
      {"Ctrl-C", 'C', 0x2e, 3, LEFT_CTRL_PRESSED, "\x03"},
      {"Ctrl-Z", 'Z', 0x2c, 26, LEFT_CTRL_PRESSED, "\x1a"},
  };
  for (const SameKey& key : cases) {
    // An empty text stands for the terminal's NUL byte.
    const std::string bytes = key.terminalBytes[0] == '\0' ? std::string(1, '\0') : std::string(key.terminalBytes);
    // The expected codes come from running the real decoder and not from a list kept here, so the
    // test fails when either side changes alone.
    EXPECT_EQ(fromEvent(key.virtualKey, key.scanCode, key.ch, key.state), decoded(bytes)) << key.name;
  }
}

TEST(WindowsKeysTest, GiveTheCursorKeysTheirScanCodesWhenNoVirtualKeyIsNamed) {
  // With virtual key 0 the scan code has to decide. Up and PgDn give their scan codes after the 0:
  // 0x48 is 72 and 0x51 is 81. F11 does not follow that pattern: its scan code 0x57 is 87, but its
  // code is 133.
  EXPECT_EQ(fromEvent(0, 0x48, 0), (std::vector<uint8_t>{0, 72}));
  EXPECT_EQ(fromEvent(0, 0x51, 0), (std::vector<uint8_t>{0, 81}));
  EXPECT_EQ(fromEvent(0, 0x57, 0), (std::vector<uint8_t>{0, 133}));
}

TEST(WindowsKeysTest, GiveNothingForReleasesModifiersAndKeysWithoutCodes) {
  // All of these must return a count of zero, which becomes an empty vector. The first two would
  // be keys if they were presses, so only the key-down flag can rule them out; the modifiers are
  // presses that must wait for another key.
  EXPECT_TRUE(fromEvent(VK_UP, 0x48, 0, 0, FALSE).empty()) << "a release";
  EXPECT_TRUE(fromEvent('A', 0x1e, L'a', 0, FALSE).empty()) << "a character's release";
  EXPECT_TRUE(fromEvent(VK_SHIFT, 0x2a, 0, SHIFT_PRESSED).empty()) << "Shift alone";
  EXPECT_TRUE(fromEvent(VK_CONTROL, 0x1d, 0, LEFT_CTRL_PRESSED).empty()) << "Ctrl alone";
  EXPECT_TRUE(fromEvent(VK_MENU, 0x38, 0, LEFT_ALT_PRESSED).empty()) << "Alt alone";
  // What Wine gives for tmux's Home and End.
  EXPECT_TRUE(fromEvent(0, 0, 0).empty()) << "an event naming no key";
  EXPECT_TRUE(fromEvent(0, 0, static_cast<wchar_t>(0xD83D)).empty()) << "half of a character beyond U+FFFF";
  EXPECT_TRUE(fromEvent(VK_OEM_MINUS, 0x0c, L'-', LEFT_ALT_PRESSED).empty())
      << "Alt with a key the PC has no Alt code for";
}

}  // namespace
}  // namespace tabulith
