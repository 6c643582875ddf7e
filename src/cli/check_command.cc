/*
 * Runs the table lint on a file opened for reading and reports what it finds as text or JSON.
 * runCheck opens the target, collects the findings from checkTables, builds the whole report in
 * memory, closes the file and only then prints. Both report forms take their wording from
 * problemText, while the JSON form adds the fixed word from findingCode. The exit status tells
 * findings apart from trouble.
 */
#include "cli/check_command.h"

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "base/message.h"
#include "cli/command_setup.h"
#include "cli/field_report.h"
#include "cli/json_layout.h"
#include "schema/table_check.h"

namespace tabulith {

namespace {

// "bit 6", "bits 6, 7".
std::string bitList(uint32_t bits) {
  // Lists the set bits lowest first: 0xC0 has bits 6 and 7 set, so the popcount of 2 picks the
  // plural and the result is "bits 6, 7".
  std::string list;
  for (int bit = 0; bit < 32; ++bit) {
    if (((bits >> bit) & 1) == 0) continue;
    if (!list.empty()) list += ", ";
    list += std::to_string(bit);
  }
  return plural(static_cast<size_t>(std::popcount(bits)), "bit") + ' ' + list;
}

}  // namespace

std::string_view findingCode(FindingKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point at a
  // kind added without a code.
  switch (kind) {
    case FindingKind::referenceBeforeFile:
      return "reference-before-file";
    case FindingKind::referenceToStart:
      return "reference-to-offset-0";
    case FindingKind::referencePastEnd:
      return "reference-past-end";
    case FindingKind::unterminatedText:
      return "unterminated-text";
    case FindingKind::unnamedChoice:
      return "unnamed-choice";
    case FindingKind::unitPastTable:
      return "unit-past-table";
    case FindingKind::unnamedBits:
      return "unnamed-bits";
    case FindingKind::controlBytesInName:
      return "control-byte-in-name";
    case FindingKind::choiceSecondByte:
      return "choice-second-byte";
  }
  return "unknown";
}

namespace {

// What number and limit mean depends on the kind: limit is the file's size for a reference past
// the end, a count for choices and units, the first byte for a choice's second byte, and a
// position counted from 0 for control bytes.
std::string problemText(const TableFinding& finding) {
  const std::string number = std::to_string(finding.number);
  const std::string limit = std::to_string(finding.limit);
  switch (finding.kind) {
    case FindingKind::referenceBeforeFile:
      return "the reference leads to offset " + number + ", before the start of the file";
    case FindingKind::referenceToStart:
      return "the reference leads to offset 0, which holds no text (the editor shows <invalid ref>)";
    case FindingKind::referencePastEnd:
      return "the reference leads to offset " + number + ", past the end of the file (" + limit + " bytes)";
    case FindingKind::unterminatedText:
      return "the reference leads to offset " + number + ", where no zero byte ends a text before the end of the file";
    case FindingKind::unnamedChoice:
      // limit is a count, so the last valid number is one less: with a limit of 5 the list names 0
      // to 4.
      return "choice " + number + " has no name (the list names 0 to " + std::to_string(finding.limit - 1) + ")";
    case FindingKind::unitPastTable:
      return "unit " + number + " is past the Units table (0 to " + std::to_string(finding.limit - 1) +
             ", or 255 for None)";
    case FindingKind::unnamedBits: {
      // Unnamed bits come from more than one field type; only an ownership field's bits stand for
      // houses, the others are worded as structures.
      const bool houses =
          sectionTable[finding.address.section].fields[finding.address.field].type == FieldType::ownership;
      return bitList(finding.bits) + (std::popcount(finding.bits) == 1 ? " stands" : " stand") +
             (houses ? " for no house" : " for no structure (the Structures table has " + limit + " records)");
    }
    case FindingKind::choiceSecondByte: {
      // hexBytes gets a sequence of bytes, so the single byte is wrapped in an array. The second
      // byte is shown in hex, the first in decimal.
      const std::array<uint8_t, 1> second{static_cast<uint8_t>(finding.number)};
      return "its second byte is " + hexBytes(second) + ", not 00: the editor shows and writes only the first (" +
             limit + ")";
    }
    case FindingKind::controlBytesInName: {
      std::string text = "the record's name holds control byte 0x";
      appendHexByte(text, static_cast<uint8_t>(finding.number), HexCase::upper);
      // The position counts from 0 and the message from 1: limit 0 is reported as character 1.
      return text + " at character " + std::to_string(finding.limit + 1);
    }
  }
  return {};
}

std::string textReport(TargetFile& target, const std::vector<TableFinding>& findings, const TargetPath& path) {
  if (findings.empty()) return path.shown + ": no findings\n";
  std::string text;
  for (const TableFinding& finding : findings) {
    text += fieldLabel(target, finding.address) + ": " + problemText(finding) + '\n';
  }
  return text;
}

std::string jsonReport(TargetFile& target, const std::vector<TableFinding>& findings, const TargetPath& path) {
  std::string text = "{\n  \"file\": " + jsonString(path.name.view()) + ",\n  \"findings\": [";
  for (size_t i = 0; i < findings.size(); ++i) {
    const FieldAddress& at = findings[i].address;
    // The separator goes before each object, so no comma follows the last one, which JSON would
    // not allow.
    text += i == 0 ? "\n    " : ",\n    ";
    text += JsonLine()
                .add("section", sectionName(at.section))
                .add("record", at.record)
                .add("name", recordName(target, at.section, at.record))
                .add("field", fieldName(at.section, at.field))
                .add("index", at.field)
                .add("code", findingCode(findings[i].kind))
                .add("problem", problemText(findings[i]))
                .str();
  }
  // Without findings the array closes on the same line as "[]".
  return text + (findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

void defineCheck(CommandSetup& setup, CheckOptions& options) {
  CLI::App& command = setup.command();
  setup.gameFileOption(options.target);
  // CLI11 stores the parsed value through this reference, so options must outlive the parsing.
  command.add_option("--format", options.format, "text (default) or json")
      ->type_name("FORMAT")
      ->transform(checkedChoice<CheckFormat>({{"text", CheckFormat::text}, {"json", CheckFormat::json}}));
  command.footer("References that lead outside the file or to no text, choices and bits without a name, unit "
                 "numbers past the table, record names holding control bytes: a line each.\n"
                 "Exit status: 0 none found, 1 some found, 2 trouble.");
}

int runCheck(const CheckOptions& options, CommandStreams& streams) {
  std::ostream& out = streams.out;
  std::ostream& errors = streams.errors;
  CommandFiles& files = streams.files;
  TargetFile target;
  // Every outcome but opened becomes exitFailed, which keeps exitFound for a file that was really
  // checked.
  if (openCommandTarget(options.target, TargetAccess::read, files, target, errors) != TargetOpening::opened) {
    return exitFailed;
  }
  const std::vector<TableFinding> findings = checkTables(target);
  // Built before the close, because the labels and record names are taken from the open target.
  const std::string text = options.format == CheckFormat::json ? jsonReport(target, findings, options.target)
                                                               : textReport(target, findings, options.target);
  // A failed close ends the run before anything reaches out, so no report is printed along with a
  // failure status.
  if (!closeReadTarget(target, options.target, errors)) return exitFailed;
  out << text;
  return findings.empty() ? exitDone : exitFound;
}

}  // namespace tabulith
