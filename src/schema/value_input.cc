/*
 * Turns the text typed for a field into the field's new bytes, or into a refusal that says why.
 * parseFieldInput starts from a copy of the old bytes and branches on the type's editor: number
 * and reference entries go through numberInput, while lists are built by choiceNames and searched
 * by findNamed, once for a single choice and once per comma-separated word in pickFlags. The
 * accepted value goes to encodeField together with the copied bytes. Values that no list or entry
 * offers are compared with what the field already holds, so the old bytes must be its current
 * ones.
 */
#include "schema/value_input.h"

#include <algorithm>
#include <optional>

#include "schema/field_codec.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"
#include "schema/value_form.h"
#include "schema/value_names.h"

namespace tabulith {

namespace {

constexpr int32_t noRecord = 255;
// Far beyond every range in use, so a long run of digits cannot overflow.
constexpr int64_t numberCeiling = int64_t{1} << 40;

// Strips spaces only, so a tab stays part of the word. The result is a view into the caller's text
// and lasts no longer than that text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Bytes outside A to Z pass through unchanged, so the non-ASCII parts of a UTF-8 name must match
// byte for byte.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A decimal number: an optional "-" and at least one digit, nothing else.
std::optional<int64_t> decimalNumber(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Clamping at each digit keeps the next multiplication small, and once the ceiling is reached
    // further digits leave the value there. "-12" runs through 1 and 12, and the sign is applied
    // at the end.
    value = std::min(value * 10 + (c - '0'), numberCeiling);
  }
  return negative ? -value : value;
}

// An unsigned decimal number, for the numbers of list items.
std::optional<int64_t> listNumber(std::string_view text) {
  // A word that starts with '-' is left to be looked up as a name, so "-0" does not count as item
  // 0.
  if (text.empty() || text.front() == '-') return std::nullopt;
  return decimalNumber(text);
}

ValueInput refused(InputRefusal refusal, std::string_view word = {}) {
  ValueInput input;
  input.refusal = refusal;
  input.word = std::string(word);
  return input;
}

// Writes `number` only on success. The range is checked on the 64-bit value, before the callers
// narrow it to 32 bits, so a huge number is refused instead of wrapping into the range.
ValueInput numberInput(std::string_view text, NumberRange range, int64_t& number) {
  std::optional<int64_t> value = decimalNumber(trimmed(text));
  if (!value) return refused(InputRefusal::notNumber, text);
  switch (checkRange(*value, range)) {
    case RangeCheck::above:
      return refused(InputRefusal::tooLarge, text);
    case RangeCheck::below:
      return refused(InputRefusal::tooSmall, text);
    case RangeCheck::inside:
      break;
  }
  number = *value;
  return {};
}

}  // namespace

bool startsWithIgnoringCase(std::string_view name, std::string_view start) {
  if (start.size() > name.size()) return false;
  for (size_t i = 0; i < start.size(); ++i) {
    if (lowerAscii(name[i]) != lowerAscii(start[i])) return false;
  }
  return true;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

// A word made only of digits is compared with the values and never with the names, so a unit named
// "3" cannot be picked by typing 3 unless its value is 3. `value` is written only on success.
ValueInput findNamed(const std::vector<NamedValue>& names, std::string_view word, int32_t& value) {
  word = trimmed(word);
  if (std::optional<int64_t> number = listNumber(word)) {
    for (const NamedValue& named : names) {
      if (named.value == *number) {
        value = named.value;
        return {};
      }
    }
    return refused(InputRefusal::notListed, word);
  }
  // One pass collects both kinds of match, and the starts count only when no whole name matched.
  // With names "Tank" and "Tank Two", "tank" gives one whole match and picks the first, while
  // "tan" gives two starts and is ambiguous. Two identical names are both whole matches, so they
  // are ambiguous too.
  std::vector<const NamedValue*> whole, started;
  for (const NamedValue& named : names) {
    if (equalIgnoringCase(named.name, word)) whole.push_back(&named);
    if (startsWithIgnoringCase(named.name, word)) started.push_back(&named);
  }
  const std::vector<const NamedValue*>& matches = whole.empty() ? started : whole;
  // An empty word is a start of every name, so without this test it would pick the only name of a
  // one-item list.
  if (word.empty() || matches.empty()) return refused(InputRefusal::notListed, word);
  if (matches.size() > 1) {
    ValueInput input = refused(InputRefusal::ambiguousName, word);
    for (const NamedValue* named : matches) input.candidates.push_back(*named);
    return input;
  }
  value = matches.front()->value;
  return {};
}

namespace {

// Whether `word` is the number of a bit past the named flags that `held`
// (the field's bits as they are) has set: naming it keeps it, as every bit
// without a name is kept.
bool namesHeldBit(std::string_view word, const BitFlags& held, size_t namedFlags) {
  // The bounds come before the cast and the bit test, so a large number never reaches test().
  const std::optional<int64_t> number = listNumber(trimmed(word));
  return number && *number >= static_cast<int64_t>(namedFlags) && *number < 32 &&
         held.test(static_cast<size_t>(*number));
}

// Sets the flags that "name,name,..." names; "none" (or "(none)") names none.
ValueInput pickFlags(const std::vector<NamedValue>& names, std::string_view text, const BitFlags& held,
                     size_t namedFlags, BitFlags& flags) {
  std::string_view whole = trimmed(text);
  // Only the whole text is compared with "none"; inside a list such as "none,2" it is looked up
  // like any other name. `flags` is left as the caller passed it.
  if (equalIgnoringCase(whole, "none") || equalIgnoringCase(whole, noFlagsText.view())) return {};
  while (true) {
    size_t comma = whole.find(',');
    int32_t flag = 0;
    // Without a comma, substr takes the rest of the text. A trailing or doubled comma yields an
    // empty word, which findNamed refuses; a flag named twice is simply set twice.
    const std::string_view word = whole.substr(0, comma);
    ValueInput input = findNamed(names, word, flag);
    // Accepted without being set here, because parseFieldInput copies all the unnamed bits from
    // the old value afterwards. With 6 named flags and bit 7 held, "7" passes, but "6" is refused
    // while bit 6 is clear.
    if (input.refusal == InputRefusal::notListed && namesHeldBit(word, held, namedFlags)) {
      input = {};
    } else if (input.refusal != InputRefusal::none) {
      return input;
    } else {
      flags.set(static_cast<size_t>(flag));
    }
    if (comma == std::string_view::npos) return {};
    whole.remove_prefix(comma + 1);
  }
}

// Whether `text` is "invalid OFFSET" (value_form.h) for the reference the
// field holds: one the entry cannot store, which is taken back only as the
// field's own.
bool namesHeldInvalidReference(FieldType type, std::string_view text, std::span<const uint8_t> oldBytes,
                               const ValueChoices& choices) {
  constexpr std::string_view mark = "invalid ";
  text = trimmed(text);
  if (!startsWithIgnoringCase(text, mark)) return false;
  const std::optional<int64_t> offset = decimalNumber(trimmed(text.substr(mark.size())));
  const FieldValue held = readFieldValue(type, oldBytes, choices);
  return offset && held.kind == ValueKind::reference && !held.storable && held.number == *offset;
}

std::vector<NamedValue> tableNames(std::span<const Text> table, size_t count) {
  std::vector<NamedValue> names;
  for (size_t i = 0; i < std::min(count, table.size()); ++i) names.push_back({table[i].str(), static_cast<int32_t>(i)});
  return names;
}

std::vector<NamedValue> recordNames(const std::vector<std::string>& records, size_t count) {
  std::vector<NamedValue> names;
  for (size_t i = 0; i < std::min(count, records.size()); ++i) names.push_back({records[i], static_cast<int32_t>(i)});
  return names;
}

}  // namespace

std::vector<NamedValue> choiceNames(FieldType type, const ValueChoices& choices) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  switch (info.editor) {
    case FieldEditor::nameList:
      return tableNames(info.names, info.names.size());
    case FieldEditor::flagList: {
      // A flag list names its flags itself (the houses) or by the records
      // of the Structures section.
      const auto flags = static_cast<size_t>(info.flagCount);
      return info.names.empty() ? recordNames(choices.structureNames, flags) : tableNames(info.names, flags);
    }
    case FieldEditor::unitList: {
      // None comes first, so a unit's position in the list is one more than its value: unit 0 is
      // at index 1. Callers must use the value, not the position.
      std::vector<NamedValue> names = {{noneText.str(), noRecord}};
      const size_t units = static_cast<size_t>(sectionTable[unitsSection].recordCount);
      for (NamedValue& named : recordNames(choices.unitNames, units)) names.push_back(std::move(named));
      return names;
    }
    default:
      return {};
  }
}

ValueInput parseFieldInput(FieldType type, std::string_view text, std::span<const uint8_t> oldBytes,
                           const ValueChoices& choices) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  ValueInput input;
  // Bytes that the edit does not touch keep their old content through this copy, and bytes beyond
  // the field's size stay zero.
  std::copy_n(oldBytes.begin(), std::min(oldBytes.size(), input.bytes.size()), input.bytes.begin());
  switch (info.editor) {
    case FieldEditor::numberEntry: {
      int64_t number = 0;
      ValueInput checked = numberInput(text, info.range, number);
      if (checked.refusal != InputRefusal::none) return checked;
      StoredValue value;
      value.number = static_cast<int32_t>(number);
      input.bytes = encodeField(type, value, input.bytes);
      return input;
    }
    case FieldEditor::referenceEntry: {
      // Tested before the number is parsed, since numberInput would refuse the word "invalid" as
      // not a number. The old bytes are returned as they are, without encoding.
      if (namesHeldInvalidReference(type, text, oldBytes, choices)) return input;
      int64_t offset = 0;
      ValueInput checked = numberInput(text, choices.referenceOffset, offset);
      if (checked.refusal != InputRefusal::none) return checked;
      StoredValue value;
      value.reference = offsetToRef(static_cast<int32_t>(offset));
      input.bytes = encodeField(type, value, input.bytes);
      return input;
    }
    case FieldEditor::nameList:
    case FieldEditor::unitList: {
      int32_t value = 0;
      // If the list offers 0 to 3 and the first byte is 9, "9" is not listed but equals that byte
      // and is kept, while "8" is refused. A misspelled name gives no number and so never equals
      // the byte.
      ValueInput picked = findNamed(choiceNames(type, choices), text, value);
      // A number that no name stands for is the field's own: kept, not picked.
      if (picked.refusal == InputRefusal::notListed && listNumber(trimmed(text)) == int64_t{input.bytes[0]})
        return input;
      if (picked.refusal != InputRefusal::none) return picked;
      StoredValue choice;
      choice.number = value;
      input.bytes = encodeField(type, choice, input.bytes);
      return input;
    }
    case FieldEditor::flagList: {
      const BitFlags held = decodeField(type, std::span(input.bytes.data(), static_cast<size_t>(info.size))).flags;
      // Starts with no flags set, so the text replaces the named flags instead of adding to them:
      // a named flag left out of the text is cleared.
      StoredValue picks;
      ValueInput picked =
          pickFlags(choiceNames(type, choices), text, held, static_cast<size_t>(info.flagCount), picks.flags);
      if (picked.refusal != InputRefusal::none) return picked;
      // The bits no name stands for keep their value.
      for (size_t bit = static_cast<size_t>(info.flagCount); bit < picks.flags.size(); ++bit)
        picks.flags.set(bit, held.test(bit));
      input.bytes = encodeField(type, picks, input.bytes);
      return input;
    }
    case FieldEditor::none:
      break;
  }
  // A type without an editor takes no text at all.
  return refused(InputRefusal::notListed, text);
}

}  // namespace tabulith
