/*
 * Prints the tables of one game file as a listing, JSON or CSV. runDump opens the file, has one
 * formatter build the whole output in a string, closes the file and only then writes, so a failed
 * read leaves no partial output. textDump and jsonDump walk the chosen sections by record and
 * field and read each field through readFieldReport, with the value choices taken once per dump.
 * CSV is left to sectionCsv, which takes exactly one section.
 */
#include "cli/dump_command.h"

#include <string>
#include <vector>

#include "base/message.h"
#include "cli/command_setup.h"
#include "cli/field_json.h"
#include "cli/field_report.h"
#include "cli/json_layout.h"
#include "cli/table_csv.h"

namespace tabulith {

namespace {

// Room for the text of a whole dump (the json one takes twice as much), so
// it is not copied as it grows.
constexpr size_t outputReserve = 192 * 1024;

std::vector<int32_t> chosenSections(const DumpOptions& options) {
  if (options.section) return {*options.section};
  return {unitsSection, structuresSection};
}

// Appends `part` to `text`, then blanks up to `width` characters of it.
void appendPadded(std::string& text, std::string_view part, size_t width) {
  text += part;
  // A part of `width` characters or more is kept whole with no blank after it; the test also keeps
  // the unsigned subtraction from wrapping round.
  if (part.size() < width) text.append(width - part.size(), ' ');
}

std::string sectionHeading(int32_t section) {
  const SectionDef& def = sectionTable[section];
  return sectionName(section) + ": " + std::to_string(def.recordCount) + " records of " +
         std::to_string(recordSize(section)) + " bytes from offset " + std::to_string(def.baseOffset);
}

std::string textDump(TargetFile& target, const DumpOptions& options, int32_t size) {
  const ValueChoices choices = commandChoices(target);
  std::string text = options.target.shown + ": " + std::to_string(size) + " bytes\n";
  text.reserve(outputReserve);
  for (int32_t section : chosenSections(options)) {
    const SectionDef& def = sectionTable[section];
    text += '\n' + sectionHeading(section) + '\n';
    for (int32_t record = 0; record < def.recordCount; ++record) {
      text += '\n' + recordLabel(section, record, recordName(target, section, record)) + '\n';
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        const FieldReport report = readFieldReport(target, {section, record, field}, choices);
        // Right-aligns field numbers of one or two digits: "   9" and "  10" are both four
        // characters wide.
        text.append(field < 10 ? 3 : 2, ' ');
        text += std::to_string(field);
        text += ' ';
        appendPadded(text, fieldName(section, field), fieldNameWidth + 1);
        appendPadded(text, fieldTypeInfo(report.type).name, 19);
        text += std::to_string(report.offset);
        text += "  ";
        appendPadded(text, hexBytes(report.bytes(), true), 13);
        // Last and unpadded, so a value text of any length moves no column.
        text += report.text;
        text += '\n';
      }
    }
  }
  return text;
}

std::string jsonDump(TargetFile& target, const DumpOptions& options, int32_t size) {
  const ValueChoices choices = commandChoices(target);
  std::string text = "{\n  \"file\": " + jsonString(options.target.name.view()) +
                     ",\n  \"size\": " + std::to_string(size) + ",\n  \"sections\": [";
  text.reserve(2 * outputReserve);
  bool firstSection = true;
  for (int32_t section : chosenSections(options)) {
    const SectionDef& def = sectionTable[section];
    // The comma goes before each item but the first, here and in the loops below, because JSON
    // allows none after the last.
    text += firstSection ? "\n" : ",\n";
    firstSection = false;
    text += "    {\n      \"name\": " + jsonString(sectionName(section)) + ",\n      \"records\": [";
    for (int32_t record = 0; record < def.recordCount; ++record) {
      text += record == 0 ? "\n" : ",\n";
      text += "        {\n          \"index\": " + std::to_string(record) +
              ",\n          \"name\": " + jsonString(recordName(target, section, record)) +
              ",\n          \"fields\": [";
      // Filled in the same pass as "fields" but appended after that list is closed, so each field
      // is read once for both.
      JsonLine values;
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        const FieldReport report = readFieldReport(target, {section, record, field}, choices);
        // Keyed by column name because field names can repeat within a section and would collide
        // as keys. A choice may be given by name here, while the "value" member that
        // addFieldMembers writes gives its number.
        values.addJson(fieldColumnNames(section)[static_cast<size_t>(field)], cellValueJson(report.value));
        JsonLine line;
        addFieldMembers(line, section, field, report).add("index", field);
        text += field == 0 ? "\n            " : ",\n            ";
        text += line.str();
      }
      text += "\n          ],\n          \"values\": " + values.str() + "\n        }";
    }
    text += "\n      ]\n    }";
  }
  return text + "\n  ]\n}\n";
}

}  // namespace

void defineDump(CommandSetup& setup, DumpOptions& options) {
  CLI::App& command = setup.command();
  setup.gameFileOption(options.target);
  command.add_option("--format", options.format, "text (default), json or csv")
      ->type_name("FORMAT")
      ->transform(checkedChoice<DumpFormat>(
          {{"text", DumpFormat::text}, {"json", DumpFormat::json}, {"csv", DumpFormat::csv}}));
  // A callback stores the section, so the optional stays empty when the option is not given; that
  // is how chosenSections tells both tables from a single one.
  command
      .add_option_function<int32_t>(
          "--section", [&options](const int32_t& section) { options.section = section; },
          "Only this table: units or structures (csv needs one)")
      ->type_name("SECTION")
      ->transform(checkedChoice<int32_t>({{"units", unitsSection}, {"structures", structuresSection}}, true));
  command.footer("Exit status: 0 done, 1 the file cannot be opened or is not 1.07, 2 a read failed.");
}

int runDump(const DumpOptions& options, CommandStreams& streams) {
  std::ostream& out = streams.out;
  std::ostream& errors = streams.errors;
  CommandFiles& files = streams.files;
  // Checked before the file is opened; the csv case below dereferences options.section and relies
  // on this.
  if (options.format == DumpFormat::csv && !options.section) {
    errors << messagePrefix
           << "dump --format csv: a CSV file holds one table: add --section units or --section "
              "structures\n";
    return exitFailed;
  }
  TargetFile target;
  const TargetOpening opening = openCommandTarget(options.target, TargetAccess::read, files, target, errors);
  // The status depends on how the opening ended, so a file that cannot be opened is told apart
  // from a failed read.
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  const int32_t size = target.targetSize();
  std::string text;
  switch (options.format) {
    case DumpFormat::text:
      text = textDump(target, options, size);
      break;
    case DumpFormat::json:
      text = jsonDump(target, options, size);
      break;
    case DumpFormat::csv:
      text = sectionCsv(target, *options.section);
      break;
  }
  // Closed before printing: if this fails, the finished text is dropped and nothing reaches the
  // output.
  if (!closeReadTarget(target, options.target, errors)) return exitFailed;
  out << text;
  return exitDone;
}

}  // namespace tabulith
