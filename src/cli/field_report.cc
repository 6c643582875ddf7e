/*
 * Turns what the game file holds into text for the command line: names and labels of sections,
 * records and fields, and a report of one field. Record names pass through glyphText before they
 * join a label or the choices. readFieldReport reads the field's bytes first, derives the value
 * from them, then its input form. A caller with many fields builds commandChoices once and hands
 * it to each call, as the shorter overload builds it anew.
 */
#include "cli/field_report.h"

#include "base/cp437.h"
#include "schema/field_values.h"

namespace tabulith {

std::string glyphText(const Text& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.length()));
  for (int i = 0; i < text.length(); ++i) appendCp437Glyph(out, text[i]);
  return out;
}

std::string sectionName(int32_t section) { return sectionTable[section].title.str(); }

std::string fieldName(int32_t section, int32_t field) { return sectionTable[section].fields[field].name.str(); }

std::string recordName(TargetFile& target, int32_t section, int32_t record) {
  // Slot 1 is the reference to the name's text in both sections, so the name follows the offset
  // that field holds now.
  return glyphText(fieldRefText(target, {section, record, 1}));
}

std::string recordLabel(int32_t section, int32_t record, std::string_view recordName) {
  std::string label;
  label.reserve(40 + recordName.size());
  label += sectionTable[section].title.view();
  label += ' ';
  label += std::to_string(record);
  label += " \"";
  label += recordName;
  label += '"';
  return label;
}

std::string fieldLabel(FieldAddress address, std::string_view recordName) {
  std::string label = recordLabel(address.section, address.record, recordName);
  label += ' ';
  label += fieldName(address.section, address.field);
  return label;
}

std::string fieldLabel(TargetFile& target, FieldAddress address) {
  return fieldLabel(address, recordName(target, address.section, address.record));
}

ValueChoices commandChoices(TargetFile& target) {
  ValueChoices choices{referenceEntryRange(target.targetSize()), {}, {}};
  for (int32_t i = 0; i < sectionTable[unitsSection].recordCount; ++i) {
    choices.unitNames.push_back(glyphText(unitName(target, i)));
  }
  for (int32_t i = 0; i < sectionTable[structuresSection].recordCount; ++i) {
    choices.structureNames.push_back(glyphText(structureName(target, i)));
  }
  return choices;
}

const std::string& recordName(const ValueChoices& choices, int32_t section, int32_t record) {
  // Any section but Units takes the structure names; the record must lie below its section's
  // recordCount.
  const std::vector<std::string>& names = section == unitsSection ? choices.unitNames : choices.structureNames;
  return names[static_cast<size_t>(record)];
}

FieldReport readFieldReport(TargetFile& target, FieldAddress address, const ValueChoices& choices) {
  const FieldCatalog& fields = sectionTable[address.section].fields;
  FieldReport report;
  report.type = fields[address.field].type;
  report.offset = fieldFileOffset(address);
  report.size = fieldSize(report.type);
  // raw has room for four bytes, so no field type may be larger.
  target.readBytesAt(report.offset, report.raw.data(), static_cast<size_t>(report.size));
  report.value = readFieldValue(report.type, report.bytes(), choices);
  report.valueForm = valueInputForm(report.value);
  // flagsText gives a string that is used as it is; the other kinds come as a Text and still have
  // to become glyphs.
  report.text = report.value.kind == ValueKind::flags ? flagsText(report.value)
                                                      : glyphText(formatFieldValue(target, fields, address));
  return report;
}

FieldReport readFieldReport(TargetFile& target, FieldAddress address) {
  return readFieldReport(target, address, commandChoices(target));
}

}  // namespace tabulith
