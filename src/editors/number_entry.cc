/*
 * Edits a number as text and converts it only on request; typing limits just sign and length, so
 * the range check in the conversion decides.
 */
#include "editors/number_entry.h"

#include "console/key_codes.h"

namespace tabulith {

namespace {

// Far beyond any bound in use; keeps an overlong initial text from overflowing.
constexpr int64_t numberCeiling = int64_t{1} << 40;

int64_t parseNumber(const Text& text) {
  int64_t value = 0;
  bool negative = text.length() > 0 && text[0] == '-';
  for (int i = negative ? 1 : 0; i < text.length(); ++i) {
    uint8_t c = text[i];
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Capped after each digit, so the next multiplication by ten still fits in 64 bits.
    if (value > numberCeiling) value = numberCeiling;
  }
  return negative ? -value : value;
}

}  // namespace

bool typeIntoEntry(Text& typed, NumberRange range, uint8_t key) {
  if (key == keyBackspace) {
    if (typed.empty()) return false;
    typed.dropLast();
    return true;
  }
  bool taken = false;
  if (key == '-') {
    taken = typed.empty() && range.minimum < 0;
  } else if (key >= '0' && key <= '9') {
    const bool signedEntry = typed.length() > 0 && typed[0] == '-';
    // The sign counts towards the length: a minimum of -128 allows four characters, so -999 can be
    // typed and is left to enteredNumber to judge.
    taken = typed.length() < intToText(signedEntry ? range.minimum : range.maximum).length();
  }
  if (taken) typed.append(key);
  return taken;
}

EnteredNumber enteredNumber(const Text& typed, NumberRange range) {
  const int64_t number = parseNumber(typed);
  const RangeCheck check = checkRange(number, range);
  return {check, check == RangeCheck::inside ? static_cast<int32_t>(number) : 0};
}

}  // namespace tabulith
