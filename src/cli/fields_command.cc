/*
 * Describes the fields of the record tables from the catalogs and the type table, without opening
 * a game file. runFields settles which sections to show, then hands the list to textFields or
 * jsonFields, which build the whole output as one string before it is written. Both walk the
 * fields in slot order and share takesText, helpText and fieldColumnNames, so the two formats
 * agree on what a field takes and what its column is called. A type's editor kind decides whether
 * its values are a range, a list of its own names, or records of a section.
 */
#include "cli/fields_command.h"

#include <string_view>
#include <vector>

#include "base/message.h"
#include "cli/command_setup.h"
#include "cli/field_lookup.h"
#include "cli/field_report.h"
#include "cli/json_layout.h"
#include "cli/table_csv.h"
#include "schema/section_catalog.h"

namespace tabulith {

namespace {

// The result is a view into the caller's text, so it lives no longer than that text does.
std::string_view trimmedEnd(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The editor's help for the type, its two lines as one.
std::string helpText(const FieldTypeInfo& info) {
  std::string text(trimmedEnd(info.help.first.view()));
  // Each line is trimmed before the join, so the padding of the first does not leave a gap in the
  // middle of the sentence.
  if (info.help.hasSecondLine()) text += ' ' + std::string(trimmedEnd(info.help.second.view()));
  return text;
}

// The names of a list the type gives itself: the choices of a name list,
// a flag each of the houses; none where the records of the file name them.
std::vector<std::string> ownNames(const FieldTypeInfo& info) {
  std::vector<std::string> names;
  // A flag list may have a different number of flags than names. The loop below stops at the
  // smaller of the two, so a flag list without names gives an empty result, which jsonFields
  // prints as null.
  const size_t count = info.editor == FieldEditor::flagList ? static_cast<size_t>(info.flagCount) : info.names.size();
  if (info.editor != FieldEditor::nameList && info.editor != FieldEditor::flagList) return names;
  for (size_t i = 0; i < count && i < info.names.size(); ++i) names.push_back(info.names[i].str());
  return names;
}

// The section whose records name the values: Units for the unit lists,
// Structures for the prerequisites; -1 for the others.
int32_t recordsOf(const FieldTypeInfo& info) {
  if (info.editor == FieldEditor::unitList) return unitsSection;
  // An empty name list is what tells flags that stand for structures from flags the type names
  // itself.
  if (info.editor == FieldEditor::flagList && info.names.empty()) return structuresSection;
  return -1;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string recordRange(int32_t section) {
  // Records count from 0, so the last number is one less than the count: a recordCount of 12 gives
  // "(0 to 11)".
  return sectionName(section) + " record (0 to " + std::to_string(sectionTable[section].recordCount - 1) + ")";
}

// What set takes for the type, in a few words.
std::string takesText(const FieldTypeInfo& info) {
  // The cases follow the editor kind, and FieldEditor::none falls through to an empty text. There
  // is no default case, so a kind added later needs its own case here, and its own look in
  // ownNames and recordsOf.
  switch (info.editor) {
    case FieldEditor::numberEntry:
      return std::to_string(info.range.minimum) + " to " + std::to_string(info.range.maximum);
    case FieldEditor::referenceEntry:
      return "a decimal offset in the file, 0 for none";
    case FieldEditor::nameList:
      return joined(ownNames(info));
    case FieldEditor::unitList:
      return "None, or a " + recordRange(unitsSection) + " by name or number";
    case FieldEditor::flagList:
      // Asked first because a flag list of records has no names of its own, and joined would give
      // an empty list before ", or none".
      if (recordsOf(info) >= 0) return "each " + recordRange(recordsOf(info)) + " by name or number, or none";
      return joined(ownNames(info)) + ", or none";
    case FieldEditor::none:
      break;
  }
  return {};
}

// Pads to the column's width, or by one space when the part fills or exceeds it, so two columns do
// not run together. "Hit points" has 10 characters and gets 13 spaces in a column of 23.
void appendPadded(std::string& text, std::string_view part, size_t width) {
  text += part;
  text.append(part.size() < width ? width - part.size() : 1, ' ');
}

std::string sectionHeading(int32_t section) {
  const SectionDef& def = sectionTable[section];
  return sectionName(section) + ": " + std::to_string(def.recordCount) + " records (0 to " +
         std::to_string(def.recordCount - 1) + ") of " + std::to_string(recordSize(section)) + " bytes from offset " +
         std::to_string(def.baseOffset) + ", fields 0 to " + std::to_string(def.fieldCount - 1);
}

// The widths of the text listing's columns; a field's name is its column's
// name, which repeats none.
constexpr size_t numberWidth = 4;
// The heading line in textFields is spaced by hand to these widths; a change here needs the same
// change there.
constexpr size_t nameWidth = 23;
constexpr size_t typeWidth = 19;

// Lays out one block per section, with a blank line between blocks. A field takes two lines: its
// numbers and what it takes, then its help.
std::string textFields(const std::vector<int32_t>& sections) {
  std::string text;
  for (int32_t section : sections) {
    const SectionDef& def = sectionTable[section];
    const std::vector<std::string>& columns = fieldColumnNames(section);
    if (!text.empty()) text += '\n';
    text += sectionHeading(section) + "\n\n";
    text += "   # Name                   Type               Size Offset Takes\n";
    for (int32_t field = 0; field < def.fieldCount; ++field) {
      const FieldTypeInfo& info = fieldTypeInfo(def.fields[field].type);
      const std::string number = std::to_string(field);
      // Right-aligns the number. The subtraction is unsigned, so a number must not have more
      // digits than the column has places; the same holds for size and offset below.
      text.append(numberWidth - number.size(), ' ');
      text += number + ' ';
      appendPadded(text, columns[static_cast<size_t>(field)], nameWidth);
      appendPadded(text, info.name, typeWidth);
      const std::string size = std::to_string(info.size);
      const std::string offset = std::to_string(leadingFieldsSize(section, field));
      text.append(4 - size.size(), ' ');
      text += size;
      text.append(7 - offset.size(), ' ');
      text += offset + ' ' + takesText(info) + '\n';
      // Four places for the number and one space put the help right under the field's name.
      text.append(numberWidth + 1, ' ');
      text += helpText(info) + '\n';
    }
  }
  return text;
}

std::string jsonList(const std::vector<std::string>& names) {
  std::string list = "[";
  for (const std::string& name : names) {
    // The opening bracket is one character, so a longer list already has an entry and needs a
    // separator.
    if (list.size() > 1) list += ", ";
    list += jsonString(name);
  }
  return list + ']';
}

// The outer layout is written by hand with its indents, while each field is one JsonLine on a line
// of its own. Commas go before an entry rather than after it, so the last one needs no special
// case.
std::string jsonFields(const std::vector<int32_t>& sections) {
  std::string text = "{\n  \"sections\": [";
  bool firstSection = true;
  for (int32_t section : sections) {
    const SectionDef& def = sectionTable[section];
    const std::vector<std::string>& columns = fieldColumnNames(section);
    text += firstSection ? "\n" : ",\n";
    firstSection = false;
    text += "    {\n      \"name\": " + jsonString(sectionName(section)) +
            ",\n      \"records\": " + std::to_string(def.recordCount) +
            ",\n      \"record_size\": " + std::to_string(recordSize(section)) +
            ",\n      \"offset\": " + std::to_string(def.baseOffset) + ",\n      \"fields\": [";
    for (int32_t field = 0; field < def.fieldCount; ++field) {
      const FieldTypeInfo& info = fieldTypeInfo(def.fields[field].type);
      const bool number = info.editor == FieldEditor::numberEntry;
      const bool reference = info.editor == FieldEditor::referenceEntry;
      const std::vector<std::string> names = ownNames(info);
      const int32_t records = recordsOf(info);
      JsonLine line;
      // addJson takes text that is JSON already, such as null or a list, where add takes a plain
      // value. A reference has minimum 0 but maximum null, as its upper limit depends on the size
      // of a file, which is not open here.
      line.add("index", field)
          .add("name", fieldName(section, field))
          .add("column", columns[static_cast<size_t>(field)])
          .add("type", info.name)
          .add("size", info.size)
          .add("offset", leadingFieldsSize(section, field))
          .addJson("minimum", number || reference ? std::to_string(number ? info.range.minimum : 0) : "null")
          .addJson("maximum", number ? std::to_string(info.range.maximum) : "null")
          .addJson("names", names.empty() ? "null" : jsonList(names))
          .addJson("records_of", records >= 0 ? jsonString(sectionName(records)) : "null")
          .add("takes", takesText(info))
          .add("help", helpText(info));
      text += field == 0 ? "\n        " : ",\n        ";
      text += line.str();
    }
    text += "\n      ]\n    }";
  }
  return text + "\n  ]\n}\n";
}

}  // namespace

void defineFields(CommandSetup& setup, FieldsOptions& options) {
  CLI::App& command = setup.command();
  command.add_option("SECTION", options.section, "units or structures (any case); both when not given")->type_name("");
  command.add_option("--format", options.format, "text (default) or json")
      ->type_name("FORMAT")
      ->transform(checkedChoice<FieldsFormat>({{"text", FieldsFormat::text}, {"json", FieldsFormat::json}}));
  command.footer("Reads no game file: the unit and structure names that some fields take are the file's own, "
                 "as dump shows them. Exit status: 0 done, 2 no such section or a usage error.");
}

int runFields(const FieldsOptions& options, CommandStreams& streams) {
  std::vector<int32_t> sections = {unitsSection, structuresSection};
  if (options.section) {
    // sectionNamed gives -1 for an unknown name, so the list must not reach the listing functions,
    // which index sectionTable with it, before the test below.
    sections = {sectionNamed(*options.section)};
    if (sections.front() < 0) {
      streams.errors << messagePrefix << noSectionText(*options.section) << '\n';
      return exitFailed;
    }
  }
  streams.out << (options.format == FieldsFormat::json ? jsonFields(sections) : textFields(sections));
  return exitDone;
}

}  // namespace tabulith
