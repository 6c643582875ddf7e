#include "cli/table_csv.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "cli/csv_format.h"
#include "cli/field_lookup.h"

namespace tabulith {

namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The field names of the section, each that another field shares (in any
// case) with its number after it.
std::vector<std::string> columnNamesOf(int32_t section) {
  std::vector<std::string> names;
  std::vector<std::pair<std::string, size_t>> lowered;  // sorted, to find the names that repeat
  for (int32_t field = 0; field < sectionTable[section].fieldCount; ++field) {
    names.push_back(fieldName(section, field));
    lowered.emplace_back(lowerCase(names.back()), names.size() - 1);
  }
  std::sort(lowered.begin(), lowered.end());
  std::vector<bool> repeated(names.size(), false);
  for (size_t i = 1; i < lowered.size(); ++i) {
    if (lowered[i].first != lowered[i - 1].first) continue;
    repeated[lowered[i].second] = true;
    repeated[lowered[i - 1].second] = true;
  }
  for (size_t field = 0; field < names.size(); ++field) {
    if (repeated[field]) names[field] += ' ' + std::to_string(field);
  }
  return names;
}

// Whether the value form names a record of the file, whose name a
// spreadsheet might read as something else.
bool holdsRecordName(const FieldReport& report) {
  // A unit list has one value to ask about; prerequisites have several, and one member given by
  // name is enough.
  const FieldEditor editor = fieldTypeInfo(report.type).editor;
  if (editor == FieldEditor::unitList) return report.value.byName;
  if (report.type != FieldType::prerequisites) return false;
  for (const FlagMember& member : report.value.members) {
    if (member.byName) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& fieldColumnNames(int32_t section) {
  // The catalog never changes: a section's names are made once, when first
  // asked for.
  if (section == unitsSection) {
    static const std::vector<std::string> units = columnNamesOf(unitsSection);
    return units;
  }
  static const std::vector<std::string> structures = columnNamesOf(structuresSection);
  return structures;
}

std::string fieldCell(const FieldReport& report) {
  return holdsRecordName(report) ? guardedText(report.valueForm) : report.valueForm;
}

std::string sectionCsv(TargetFile& target, int32_t section) {
  const SectionDef& def = sectionTable[section];
  const ValueChoices choices = commandChoices(target);
  std::string text = std::string(indexColumn) + ',' + nameColumn;
  for (const std::string& name : fieldColumnNames(section)) text += ',' + csvCell(name);
  text += "\r\n";
  for (int32_t record = 0; record < def.recordCount; ++record) {
    // Guarded first and made a cell after, so that csvCell sees the text as the guard leaves it.
    text += std::to_string(record) + ',' + csvCell(guardedText(recordName(target, section, record)));
    for (int32_t field = 0; field < def.fieldCount; ++field) {
      text += ',';
      text += csvCell(fieldCell(readFieldReport(target, {section, record, field}, choices)));
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace tabulith
