#include "cli/set_command.h"

#include "base/escaped.h"
#include "cli/change_commit.h"
#include "cli/field_change.h"
#include "cli/field_lookup.h"
#include "cli/field_report.h"
#include "schema/field_types.h"
#include "schema/field_values.h"
#include "schema/value_input.h"

namespace tabulith {

namespace {

// What the reference editor takes in this file, and the names the unit and
// structure lists show.
ValueChoices editorChoices(TargetFile& target) {
  ValueChoices choices{referenceEntryRange(target.targetSize()), {}, {}};
  for (int32_t i = 0; i < sectionTable[unitsSection].recordCount; ++i) {
    choices.unitNames.push_back(glyphText(unitName(target, i)));
  }
  for (int32_t i = 0; i < sectionTable[structuresSection].recordCount; ++i) {
    choices.structureNames.push_back(glyphText(structureName(target, i)));
  }
  return choices;
}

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

// Why the value was refused, in the editor's words where the editor has them.
std::string refusalText(const ValueInput& input, FieldType type, const ValueChoices& choices) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  const NumberRange range = info.editor == FieldEditor::numberEntry ? info.range : choices.referenceOffset;
  const std::string word = '"' + escaped(input.word) + '"';
  switch (input.refusal) {
    case InputRefusal::tooLarge:
      return tooLargeMessage.str() + " (" + rangeText(range) + ")";
    case InputRefusal::tooSmall:
      return tooSmallMessage.str() + " (" + rangeText(range) + ")";
    case InputRefusal::notNumber:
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

}  // namespace

int runSet(const SetOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors) {
  TargetFile target;
  const TargetOpening opening = openCommandTarget(options.target, TargetAccess::write, files, target, errors);
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  FieldAddress address;
  std::string error;
  if (!lookUpField(target, options.section, options.record, options.field, address, error)) {
    errors << "tabulith: " << options.target.shown << ": " << error << '\n';
    return exitCommandRefused;
  }
  FieldChange change{address.section, address.record, address.field, {}, {}};
  target.readBytesAt(change.offset(), change.oldBytes.data(), static_cast<size_t>(change.size()));
  const FieldType type = sectionTable[address.section].fields[address.field].type;
  const ValueChoices choices = editorChoices(target);
  const ValueInput input = parseFieldInput(type, options.value, change.before(), choices);
  if (input.refusal != InputRefusal::none) {
    errors << "tabulith: " << options.target.shown << ": " << sectionName(address.section) << ' ' << address.record
           << " \"" << recordName(target, address.section, address.record) << "\" "
           << fieldName(address.section, address.field) << ": " << refusalText(input, type, choices)
           << "; nothing written\n";
    return exitCommandRefused;
  }
  change.newBytes = input.bytes;
  const std::vector<ListedChange> listed = listChanges(target, {&change, 1});
  return commitChanges(target, options.target, files.writing, {&change, 1}, changeLine(listed.front()) + '\n', out,
                       errors);
}

}  // namespace tabulith
