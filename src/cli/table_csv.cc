#include "cli/table_csv.h"

#include "cli/csv_format.h"
#include "cli/field_lookup.h"

namespace tabulith {

namespace {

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

std::vector<std::string> fieldColumnNames(int32_t section) {
  std::vector<std::string> names;
  for (int32_t field = 0; field < sectionTable[section].fieldCount; ++field) {
    std::string name = fieldName(section, field);
    if (fieldsNamed(section, name).size() > 1) name += ' ' + std::to_string(field);
    names.push_back(std::move(name));
  }
  return names;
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
