/*
 * Writes the unit and structure tables as text, JSON or CSV. runDump opens and checks the target,
 * has one of the three dump functions build the whole output in memory, closes the file and only
 * then prints. The dump functions walk sections, records and fields in table order and take each
 * field's value from readFieldReport, so the formats show the same values. File failures arrive as
 * exceptions and are turned into an exit status in runDump.
 */
#include "app/dump_command.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/field_report.h"
#include "app/json_layout.h"
#include "schema/field_type_names.h"
#include "schema/field_values.h"

namespace tabulith {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Without a chosen section, units come first and then structures; this order is the order of the
// output.
std::vector<int32_t> chosenSections(const DumpOptions& options) {
  if (options.section) return {*options.section};
  return {unitsSection, structuresSection};
}

// Text that is already wide enough is returned whole, never cut, so a long value pushes the rest
// of its line to the right.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string sectionHeading(int32_t section) {
  // lastEntry is the index of the last record, not a count, hence the + 1 here and the <= in the
  // loops.
  const SectionDef& def = sectionTable[section];
  return sectionName(section) + ": " + std::to_string(def.lastEntry + 1) + " records of " +
         std::to_string(recordSize(section)) + " bytes from offset " + std::to_string(def.baseOffset);
}

std::string textDump(TargetFile& target, const DumpOptions& options, int32_t size) {
  std::string text = options.target.shown + ": " + std::to_string(size) + " bytes\n";
  for (int32_t section : chosenSections(options)) {
    const SectionDef& def = sectionTable[section];
    text += '\n' + sectionHeading(section) + '\n';
    for (int32_t record = 0; record <= def.lastEntry; ++record) {
      text += '\n' + sectionName(section) + ' ' + std::to_string(record) + " \"" +
              recordName(target, section, record) + "\"\n";
      for (int32_t field = 0; field <= def.lastField; ++field) {
        const FieldReport report = readFieldReport(target, section, record, field);
        // The blanks right-align the field number in four columns: three before 9, two before 10.
        // The value's text comes last and needs no padding.
        text += std::string(field < 10 ? 3 : 2, ' ') + std::to_string(field) + ' ' + padded(fieldName(section, field), fieldNameWidth + 1) +
                padded(std::string(fieldTypeName(report.type)), 19) + std::to_string(report.offset) + "  " +
                padded(hexBytes(report.bytes(), true), 13) + report.text + '\n';
      }
    }
  }
  return text;
}

// The outer layout is put together by hand so that each field gets a line of its own from
// inlineJson. Every separator is written before an item, with no comma before the first, so none
// is left hanging at the end. The file name is the real one, escaped by jsonText, where the text
// dump shows the printable form.
std::string jsonDump(TargetFile& target, const DumpOptions& options, int32_t size) {
  std::string text = "{\n  \"file\": " + jsonText(options.target.name.str()) + ",\n  \"size\": " +
                     std::to_string(size) + ",\n  \"sections\": [";
  bool firstSection = true;
  for (int32_t section : chosenSections(options)) {
    const SectionDef& def = sectionTable[section];
    text += firstSection ? "\n" : ",\n";
    firstSection = false;
    text += "    {\n      \"name\": " + jsonText(sectionName(section)) + ",\n      \"records\": [";
    for (int32_t record = 0; record <= def.lastEntry; ++record) {
      text += record == 0 ? "\n" : ",\n";
      text += "        {\n          \"index\": " + std::to_string(record) +
              ",\n          \"name\": " + jsonText(recordName(target, section, record)) +
              ",\n          \"fields\": [";
      for (int32_t field = 0; field <= def.lastField; ++field) {
        const FieldReport report = readFieldReport(target, section, record, field);
        // ordered_json keeps members in the order they are first assigned, so moving these lines
        // changes the output.
        OrderedJson line;
        line["name"] = fieldName(section, field);
        line["type"] = fieldTypeName(report.type);
        line["offset"] = report.offset;
        line["size"] = report.size;
        line["raw"] = hexBytes(report.bytes());
        line["text"] = report.text;
        line["index"] = field;
        text += (field == 0 ? "\n            " : ",\n            ") + inlineJson(line);
      }
      text += "\n          ]\n        }";
    }
    text += "\n      ]\n    }";
  }
  return text + "\n  ]\n}\n";
}

// A CSV field, quoted when it holds a comma, a double quote or a line end,
// with its double quotes doubled.
std::string csvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // With the quotes around it, the value 5" comes out as "5""".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The header and each record have the same number of cells: the index, the name and lastField + 1
// fields, so a lastField of 2 gives five. Names and values go through csvField, since a comma in
// one would shift the columns after it.
std::string csvDump(TargetFile& target, int32_t section) {
  const SectionDef& def = sectionTable[section];
  std::string text = "Index,Name";
  for (int32_t field = 0; field <= def.lastField; ++field) text += ',' + csvField(fieldName(section, field));
  text += "\r\n";
  for (int32_t record = 0; record <= def.lastEntry; ++record) {
    text += std::to_string(record) + ',' + csvField(recordName(target, section, record));
    for (int32_t field = 0; field <= def.lastField; ++field) {
      text += ',' + csvField(readFieldReport(target, section, record, field).text);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace

int runDump(const DumpOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors) {
  // Tested before the file is touched; the CSV case below dereferences options.section without
  // asking again.
  if (options.format == DumpFormat::csv && !options.section) {
    errors << "tabulith: dump --format csv: a CSV file holds one table: add --section units or --section "
              "structures\n";
    return exitCommandFailed;
  }
  TargetFile target;
  try {
    // openCommandTarget has already written the reason to errors, so only the status is left to
    // return.
    if (!openCommandTarget(options.target, TargetAccess::read, files, target, errors)) return exitCommandRefused;
    std::string text;
    {
      // joined lives until the end of this block, so the size and all the tables are read while it
      // exists, and it is gone before the target is closed.
      auto joined = joinTableReads(target);
      const int32_t size = target.targetSize();
      switch (options.format) {
        case DumpFormat::text:
          text = textDump(target, options, size);
          break;
        case DumpFormat::json:
          text = jsonDump(target, options, size);
          break;
        case DumpFormat::csv:
          text = csvDump(target, *options.section);
          break;
      }
    }
    target.closeTarget();
    // Printed last, so a FileFailure thrown while reading leaves out empty instead of holding half
    // a dump.
    out << text;
    return exitCommandDone;
  } catch (const FileFailure& failure) {
    errors << failureReport(failure, options.target) << '\n';
    return exitCommandFailed;
  }
}

}  // namespace tabulith
