#include "cli/table_csv.h"

#include <array>
#include <map>
#include <string_view>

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

// Whether the value form names a record of the file, whose name a
// spreadsheet might read as something else.
bool holdsRecordName(const FieldReport& report) {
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
  // The catalog never changes: each section's names are made once.
  static const std::array<std::vector<std::string>, sectionCount> columns = [] {
    std::array<std::vector<std::string>, sectionCount> all;
    for (int32_t s = 0; s < sectionCount; ++s) {
      std::vector<std::string>& names = all[static_cast<size_t>(s)];
      std::map<std::string, int> uses;  // by the name in lower case
      for (int32_t field = 0; field < sectionTable[s].fieldCount; ++field) {
        names.push_back(fieldName(s, field));
        ++uses[lowerCase(names.back())];
      }
      for (size_t field = 0; field < names.size(); ++field) {
        if (uses[lowerCase(names[field])] > 1) names[field] += ' ' + std::to_string(field);
      }
    }
    return all;
  }();
  return columns[static_cast<size_t>(section)];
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
