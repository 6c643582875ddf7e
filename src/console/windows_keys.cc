#include "console/windows_keys.h"

#include <optional>

#include "base/cp437.h"
#include "console/key_codes.h"
#include "console/key_decoder.h"

namespace tabulith {

namespace {

// The scan code of a key without a character, by its virtual key code.
std::optional<uint8_t> scanOfVirtualKey(WORD key) {
  switch (key) {
    case VK_UP:
      return keyUp;
    case VK_DOWN:
      return keyDown;
    case VK_LEFT:
      return keyLeft;
    case VK_RIGHT:
      return keyRight;
    case VK_HOME:
      return keyHome;
    case VK_END:
      return keyEnd;
    case VK_PRIOR:
      return keyPageUp;
    case VK_NEXT:
      return keyPageDown;
    case VK_INSERT:
      return keyInsert;
    case VK_DELETE:
      return keyDelete;
    case VK_F11:
      return keyF11;
    case VK_F12:
      return keyF12;
    default:
      if (key >= VK_F1 && key <= VK_F10) return static_cast<uint8_t>(keyF1 + (key - VK_F1));
      return std::nullopt;
  }
}

// The same keys by the PC scan code the event carries, for an event that
// names no virtual key.
std::optional<uint8_t> scanOfScanCode(WORD scan) {
  // F11 and F12 have other codes as keys than after the 0.
  if (scan == 0x57) return keyF11;
  if (scan == 0x58) return keyF12;
  if (scan >= keyF1 && scan < keyF1 + 10) return static_cast<uint8_t>(scan);
  for (uint8_t code :
       {keyUp, keyDown, keyLeft, keyRight, keyHome, keyEnd, keyPageUp, keyPageDown, keyInsert, keyDelete}) {
    if (scan == code) return code;
  }
  return std::nullopt;
}

size_t scan(uint8_t code, uint8_t codes[2]) {
  codes[0] = 0;
  codes[1] = code;
  return 2;
}

}  // namespace

size_t windowsKeyCodes(const KEY_EVENT_RECORD& key, uint8_t codes[2]) {
  if (!key.bKeyDown) return 0;
  const DWORD state = key.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  // AltGr comes as Ctrl and Alt together, and types a character.
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 && !ctrl;
  const wchar_t ch = key.uChar.UnicodeChar;

  if (const std::optional<uint8_t> code = scanOfVirtualKey(key.wVirtualKeyCode)) return scan(*code, codes);
  if (key.wVirtualKeyCode == VK_TAB && shift) return scan(keyShiftTab, codes);
  // Ctrl-Space, and Ctrl-@ (Ctrl with the 2 key), which terminals send as NUL.
  if ((key.wVirtualKeyCode == VK_SPACE || (key.wVirtualKeyCode == '2' && ch == 0)) && ctrl) {
    return scan(keyCtrlAt, codes);
  }
  // Wine gives Esc no character.
  if (key.wVirtualKeyCode == VK_ESCAPE) {
    codes[0] = keyEscape;
    return 1;
  }
  if (alt && ch > 0 && ch < 0x80) {
    if (const std::optional<uint8_t> code = altScanCode(static_cast<uint8_t>(ch))) return scan(*code, codes);
    return 0;
  }
  if (ch == 0) {
    if (key.wVirtualKeyCode == 0) {
      if (const std::optional<uint8_t> code = scanOfScanCode(key.wVirtualScanCode)) return scan(*code, codes);
    }
    return 0;  // a modifier alone, or a key the PC has no code for
  }
  if (ch == 127 || ch == keyBackspace) {
    codes[0] = keyBackspace;
    return 1;
  }
  if (ch == 10) {
    codes[0] = keyEnter;
    return 1;
  }
  if (ch < 0x80) {
    codes[0] = static_cast<uint8_t>(ch);
    return 1;
  }
  if (ch >= 0xD800 && ch <= 0xDFFF) return 0;  // half of a character beyond U+FFFF: none is in code page 437
  if (const std::optional<uint8_t> code = unicodeToCp437(static_cast<char32_t>(ch))) {
    codes[0] = *code;
    return 1;
  }
  return 0;
}

}  // namespace tabulith
