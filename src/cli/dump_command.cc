#include "cli/dump_command.h"

#include <string>
#include <vector>

#include "cli/field_report.h"
#include "cli/json_layout.h"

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
  if (part.size() < width) text.append(width - part.size(), ' ');
}

std::string sectionHeading(int32_t section) {
  const SectionDef& def = sectionTable[section];
  return sectionName(section) + ": " + std::to_string(def.recordCount) + " records of " +
         std::to_string(recordSize(section)) + " bytes from offset " + std::to_string(def.baseOffset);
}

std::string textDump(TargetFile& target, const DumpOptions& options, int32_t size) {
  std::string text = options.target.shown + ": " + std::to_string(size) + " bytes\n";
  text.reserve(outputReserve);
  for (int32_t section : chosenSections(options)) {
    const SectionDef& def = sectionTable[section];
    text += '\n' + sectionHeading(section) + '\n';
    for (int32_t record = 0; record < def.recordCount; ++record) {
      text += '\n' + sectionName(section) + ' ' + std::to_string(record) + " \"" +
              recordName(target, section, record) + "\"\n";
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        const FieldReport report = readFieldReport(target, {section, record, field});
        text.append(field < 10 ? 3 : 2, ' ');
        text += std::to_string(field);
        text += ' ';
        appendPadded(text, fieldName(section, field), fieldNameWidth + 1);
        appendPadded(text, fieldTypeInfo(report.type).name, 19);
        text += std::to_string(report.offset);
        text += "  ";
        appendPadded(text, hexBytes(report.bytes(), true), 13);
        text += report.text;
        text += '\n';
      }
    }
  }
  return text;
}

std::string jsonDump(TargetFile& target, const DumpOptions& options, int32_t size) {
  std::string text = "{\n  \"file\": " + jsonString(options.target.name.view()) + ",\n  \"size\": " +
                     std::to_string(size) + ",\n  \"sections\": [";
  text.reserve(2 * outputReserve);
  bool firstSection = true;
  for (int32_t section : chosenSections(options)) {
    const SectionDef& def = sectionTable[section];
    text += firstSection ? "\n" : ",\n";
    firstSection = false;
    text += "    {\n      \"name\": " + jsonString(sectionName(section)) + ",\n      \"records\": [";
    for (int32_t record = 0; record < def.recordCount; ++record) {
      text += record == 0 ? "\n" : ",\n";
      text += "        {\n          \"index\": " + std::to_string(record) +
              ",\n          \"name\": " + jsonString(recordName(target, section, record)) +
              ",\n          \"fields\": [";
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        const FieldReport report = readFieldReport(target, {section, record, field});
        const std::string line = JsonLine()
                                     .add("name", fieldName(section, field))
                                     .add("type", fieldTypeInfo(report.type).name)
                                     .add("offset", report.offset)
                                     .add("size", report.size)
                                     .add("raw", hexBytes(report.bytes()))
                                     .add("text", report.text)
                                     .add("index", field)
                                     .str();
        text += field == 0 ? "\n            " : ",\n            ";
        text += line;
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
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string csvDump(TargetFile& target, int32_t section) {
  const SectionDef& def = sectionTable[section];
  std::string text = "Index,Name";
  for (int32_t field = 0; field < def.fieldCount; ++field) text += ',' + csvField(fieldName(section, field));
  text += "\r\n";
  for (int32_t record = 0; record < def.recordCount; ++record) {
    text += std::to_string(record) + ',' + csvField(recordName(target, section, record));
    for (int32_t field = 0; field < def.fieldCount; ++field) {
      text += ',';
      text += csvField(readFieldReport(target, {section, record, field}).text);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace

int runDump(const DumpOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors) {
  if (options.format == DumpFormat::csv && !options.section) {
    errors << "tabulith: dump --format csv: a CSV file holds one table: add --section units or --section "
              "structures\n";
    return exitCommandFailed;
  }
  TargetFile target;
  const TargetOpening opening = openCommandTarget(options.target, TargetAccess::read, files, target, errors);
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
      text = csvDump(target, *options.section);
      break;
  }
  if (!closeReadTarget(target, options.target, errors)) return exitCommandFailed;
  out << text;
  return exitCommandDone;
}

}  // namespace tabulith
