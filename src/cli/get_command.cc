/*
 * Prints one field of one record, as display text, as the form set takes, or as a line of JSON.
 * runGet refuses clashing options, opens the target for reading, resolves the typed section,
 * record and field to an address, and builds a FieldReport from it. The output is prepared while
 * the file is open but written only after it has closed well.
 */
#include "cli/get_command.h"

#include "base/message.h"
#include "cli/command_setup.h"
#include "cli/field_json.h"
#include "cli/field_lookup.h"
#include "cli/field_report.h"

namespace tabulith {

void defineGet(CommandSetup& setup, GetOptions& options) {
  CLI::App& command = setup.command();
  setup.gameFileOption(options.target);
  command.add_flag("--value", options.valueForm,
                   "Print the value as set takes it back: a number, a reference's offset, a "
                   "name, names separated by commas, or none");
  command
      .add_option("--format", options.format,
                  "text (default), or json: the field's section, record, name, type, offset, size, bytes, text and "
                  "value, as dump --format json gives them")
      ->type_name("FORMAT")
      ->transform(checkedChoice<GetFormat>({{"text", GetFormat::text}, {"json", GetFormat::json}}));
  // The option values land in options, which must therefore outlive the parsing.
  addFieldArguments(command, options.field);
  command.footer("Exit status: 0 done, 1 no such field or the file cannot be opened, 2 a read failed.");
}

int runGet(const GetOptions& options, CommandStreams& streams) {
  std::ostream& out = streams.out;
  std::ostream& errors = streams.errors;
  CommandFiles& files = streams.files;
  // Tested before the file is opened, so a usage error costs no file access and shows up even when
  // the path is wrong.
  if (options.valueForm && options.format == GetFormat::json) {
    errors << messagePrefix << "get: the JSON holds the value: give --value or --format json, not both\n";
    return exitFailed;
  }
  TargetFile target;
  const TargetOpening opening = openCommandTarget(options.target, TargetAccess::read, files, target, errors);
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  FieldAddress address;
  std::string error;
  // The lookup needs the open file, because a record may be given by its name, which is read from
  // there.
  if (!lookUpField(target, options.field.section, options.field.record, options.field.field, address, error)) {
    errors << messagePrefix << options.target.shown << ": " << error << '\n';
    return exitRefused;
  }
  const FieldReport report = readFieldReport(target, address);
  std::string text = options.valueForm ? report.valueForm : report.text;
  if (options.format == GetFormat::json) {
    JsonLine line;
    line.add("section", sectionName(address.section))
        .add("record", address.record)
        .add("record_name", recordName(target, address.section, address.record));
    // The index goes last, after the members that addFieldMembers shares with the dump.
    text = addFieldMembers(line, address.section, address.field, report).add("index", address.field).str();
  }
  // Closing comes before printing, so a failed close gives exitFailed with nothing on the output
  // that a script could take for a result.
  if (!closeReadTarget(target, options.target, errors)) return exitFailed;
  out << text << '\n';
  return exitDone;
}

}  // namespace tabulith
