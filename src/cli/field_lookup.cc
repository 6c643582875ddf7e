#include "cli/field_lookup.h"

#include "base/escaped.h"
#include "base/name_hints.h"
#include "cli/field_report.h"
#include "cli/table_csv.h"
#include "schema/section_catalog.h"
#include "schema/value_input.h"

namespace tabulith {

namespace {

// "35, 36, 38" when the candidates share one name, else "2 (Dust Crawler), 7 (Dust Devil)".
std::string numberList(const std::vector<NamedValue>& candidates) {
  bool oneName = true;
  for (const NamedValue& candidate : candidates) oneName = oneName && candidate.name == candidates.front().name;
  std::string list;
  for (const NamedValue& candidate : candidates) {
    if (!list.empty()) list += ", ";
    list += std::to_string(candidate.value);
    if (!oneName) list += " (" + candidate.name + ")";
  }
  return list;
}

// Whether `word` is a decimal number, blanks around it aside: a number
// that is no record's or field's gets the range, not a suggestion.
bool isNumber(std::string_view word) {
  while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  if (!word.empty() && word.front() == '-') word.remove_prefix(1);
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// Picks `word` among `names` (numbered 0 on, in order); on a refusal says
// what of the section could not be found: the numbers there are, or the
// names of `hints` (each of which picks one) closest to `word`.
bool pick(const std::vector<NamedValue>& names, std::string_view word, std::string_view what, std::string_view section,
          int32_t& value, std::string& error, const std::vector<std::string>& hints) {
  ValueInput found = findNamed(names, word, value);
  if (found.refusal == InputRefusal::none) return true;
  if (found.refusal == InputRefusal::ambiguousName) {
    error = std::string(what) + ' ' + escapedQuoted(word) + " fits several in " + std::string(section) +
            "; give the number of one: " + numberList(found.candidates);
  } else if (isNumber(word)) {
    error = "no " + std::string(what) + ' ' + escapedQuoted(word) + " in " + std::string(section) + ": " +
            std::string(what) + "s are 0 to " + std::to_string(names.size() - 1);
  } else {
    error = "no " + std::string(what) + ' ' + escapedQuoted(word) + " in " + std::string(section) +
            didYouMean(closestNames(word, hints));
  }
  return false;
}

}  // namespace

int32_t sectionNamed(std::string_view name) {
  for (int32_t section = 0; section < sectionCount; ++section) {
    if (equalIgnoringCase(name, sectionName(section))) return section;
  }
  return -1;
}

std::string noSectionText(std::string_view name) {
  return "no section " + escapedQuoted(name) + ": units or structures" +
         didYouMean(closestNames(name, {"units", "structures"}));
}

std::vector<int32_t> fieldsNamed(int32_t section, std::string_view name) {
  std::vector<int32_t> slots;
  for (int32_t field = 0; field < sectionTable[section].fieldCount; ++field) {
    // The catalog's name as fieldName gives it, without a copy: a patch
    // asks once for each of its changes.
    if (equalIgnoringCase(name, sectionTable[section].fields[field].name.view())) slots.push_back(field);
  }
  return slots;
}

bool lookUpField(TargetFile& target, std::string_view section, std::string_view record, std::string_view field,
                 FieldAddress& address, std::string& error) {
  address.section = sectionNamed(section);
  if (address.section < 0) {
    error = noSectionText(section);
    return false;
  }
  const SectionDef& def = sectionTable[address.section];
  const std::string name = sectionName(address.section);

  std::vector<NamedValue> records;
  std::vector<std::string> recordNames;
  for (int32_t i = 0; i < def.recordCount; ++i) {
    records.push_back({recordName(target, address.section, i), i});
    recordNames.push_back(records.back().name);
  }
  if (!pick(records, record, "record", name, address.record, error, recordNames)) return false;

  // A field goes by its name, or by its column's name in a CSV dump, which
  // tells repeated names apart: "(building graphics) 38",
  // given in full. The columns' names, which pick one field each, are the
  // names suggested for a field not found.
  const std::vector<std::string>& columns = fieldColumnNames(address.section);
  std::vector<NamedValue> fields;
  for (int32_t i = 0; i < def.fieldCount; ++i) {
    fields.push_back({fieldName(address.section, i), i});
    if (columns[i] != fields.back().name && equalIgnoringCase(field, columns[i])) {
      address.field = i;
      return true;
    }
  }
  return pick(fields, field, "field", name, address.field, error, columns);
}

}  // namespace tabulith
