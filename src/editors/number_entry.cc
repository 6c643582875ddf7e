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
    if (value > numberCeiling) value = numberCeiling;
  }
  return negative ? -value : value;
}

}  // namespace

NumberOutcome readNumber(Console& console, const Text& initial, NumberRange range) {
  Text entry = initial;
  const int minimumLength = intToText(range.minimum).length();
  const int maximumLength = intToText(range.maximum).length();
  console.writeText(entry);
  uint8_t key = 0;
  while (key != keyEnter && key != keyEscape) {
    key = console.readKey();
    if (key == '-') {
      if (entry.empty() && range.minimum < 0) {
        entry.append(key);
        console.writeChar(key);
      }
    } else if (key >= '0' && key <= '9') {
      bool signedEntry = entry.length() > 0 && entry[0] == '-';
      if (entry.length() < (signedEntry ? minimumLength : maximumLength)) {
        entry.append(key);
        console.writeChar(key);
      }
    } else if (key == keyBackspace && !entry.empty()) {
      entry.dropLast();
      console.writeChar(keyBackspace);
      console.writeChar('_');
      console.writeChar(keyBackspace);
    }
  }
  // The initial text may be anything the caller passed; whatever it holds
  // beyond the digits reads as the number so far.
  const int64_t number = parseNumber(entry);
  if (key == keyEscape) return {NumberOutcome::cancelled, 0};
  switch (checkRange(number, range)) {
    case RangeCheck::above:
      return {NumberOutcome::tooLarge, 0};
    case RangeCheck::below:
      return {NumberOutcome::tooSmall, 0};
    case RangeCheck::inside:
      break;
  }
  return {NumberOutcome::confirmed, static_cast<int32_t>(number)};
}

void showRefusal(Console& console, NumberOutcome::Kind outcome) {
  if (outcome != NumberOutcome::tooLarge && outcome != NumberOutcome::tooSmall) return;
  console.writeText(outcome == NumberOutcome::tooLarge ? tooLargeMessage : tooSmallMessage);
  console.readKey();
}

}  // namespace tabulith
