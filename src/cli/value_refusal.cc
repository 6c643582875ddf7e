#include "cli/value_refusal.h"

#include <algorithm>

#include "base/escaped.h"
#include "base/name_hints.h"

namespace tabulith {

namespace {

std::string rangeText(NumberRange range) {
  return std::to_string(range.minimum) + " to " + std::to_string(range.maximum);
}

std::string nameList(const std::vector<NamedValue>& names) {
  std::string list;
  for (const NamedValue& named : names) {
    if (!list.empty()) list += ", ";
    list += named.name;
  }
  return list;
}

// What the user may have meant by a word no name of the list is: a list
// separated by semicolons (as some spreadsheets separate them) where names
// go between commas, or the names closest to the word; nothing for a
// number or no word at all.
std::string listHint(std::string_view word, FieldEditor editor, const std::vector<NamedValue>& names) {
  // A number is refused as one that no name stands for.
  if (word.find_first_not_of("0123456789 ") == std::string_view::npos) return {};
  if (editor == FieldEditor::flagList && word.find(';') != std::string_view::npos) {
    std::string commas(word);
    std::replace(commas.begin(), commas.end(), ';', ',');
    return "; separate names with commas: " + escapedQuoted(commas);
  }
  std::vector<std::string> candidates;
  for (const NamedValue& named : names) candidates.push_back(named.name);
  return didYouMean(closestNames(word, candidates));
}

}  // namespace

std::string refusalText(const ValueInput& input, FieldType type, const ValueChoices& choices) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  const NumberRange range = info.editor == FieldEditor::numberEntry ? info.range : choices.referenceOffset;
  const std::string word = escapedQuoted(input.word);
  switch (input.refusal) {
    case InputRefusal::tooLarge:
      return tooLargeMessage.str() + " (" + rangeText(range) + ")";
    case InputRefusal::tooSmall:
      return tooSmallMessage.str() + " (" + rangeText(range) + ")";
    case InputRefusal::notNumber:
      if (startsWithIgnoringCase(input.word, "invalid ")) {
        return word +
               " is a reference the entry cannot store, taken only where the field holds it already: give "
               "a decimal offset (" +
               rangeText(range) + ")";
      }
      // "110.0", "1,000", "1e3": a number as a spreadsheet or a person may
      // write it, not as the entry takes it.
      if (input.word.find_first_of("0123456789") != std::string::npos) {
        return word + " is not a plain whole number: give digits alone, from " + rangeText(range) +
               ", with no decimal point or separators";
      }
      return word + " is not a decimal number (" + rangeText(range) + ")";
    case InputRefusal::ambiguousName:
      return word + " fits several: " + nameList(input.candidates);
    default:
      if (info.editor == FieldEditor::flagList) {
        return word + " is not one of: " + nameList(choiceNames(type, choices)) + " (or none)";
      }
      return word + " is not one of: " + nameList(choiceNames(type, choices));
  }
}

std::string refusalHint(const ValueInput& input, FieldType type, const ValueChoices& choices) {
  if (input.refusal != InputRefusal::notListed) return {};
  return listHint(input.word, fieldTypeInfo(type).editor, choiceNames(type, choices));
}

}  // namespace tabulith
