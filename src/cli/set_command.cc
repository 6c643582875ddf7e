/*
 * Changes one field of a target: opens it for writing, finds the field, reads its present bytes,
 * turns the typed value into new bytes and hands both to finishChanges(). Each step uses what the
 * one before it produced, and a step that fails returns its exit status before finishChanges() is
 * reached.
 */
#include "cli/set_command.h"

#include "base/escaped.h"
#include "base/message.h"
#include "cli/change_finish.h"
#include "cli/command_setup.h"
#include "cli/field_change.h"
#include "cli/field_lookup.h"
#include "cli/field_report.h"
#include "cli/value_refusal.h"
#include "schema/field_types.h"
#include "schema/field_values.h"
#include "schema/value_input.h"

namespace tabulith {

void defineSet(CommandSetup& setup, SetOptions& options) {
  CLI::App& command = setup.command();
  setup.gameFileOption(options.target);
  addFieldArguments(command, options.field);
  // CLI11 keeps a reference to `options.value` and fills it when it parses, so `options` must
  // outlive the command.
  command
      .add_option("VALUE", options.value,
                  "A number; a decimal file offset (references); a name or number (lists); "
                  "names or numbers separated by commas, or none (houses, structures)")
      ->required()
      ->type_name("");
  command.footer("Exit status: 0 written; 1 refused (the editor's message), nothing written; 2 a file operation "
                 "failed, the file is as it was.");
}

int runSet(const SetOptions& options, CommandStreams& streams) {
  std::ostream& out = streams.out;
  std::ostream& errors = streams.errors;
  CommandFiles& files = streams.files;
  TargetFile target;
  const TargetOpening opening = openCommandTarget(options.target, TargetAccess::write, files, target, errors);
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  FieldAddress address;
  std::string error;
  if (!lookUpField(target, options.field.section, options.field.record, options.field.field, address, error)) {
    errors << messagePrefix << options.target.shown << ": " << error << '\n';
    return exitRefused;
  }
  FieldChange change{address, {}, {}};
  // The old bytes must be in place before the value is parsed: change.before() passes them on, and
  // some input is accepted only where the field holds it already.
  target.readBytesAt(change.offset(), change.oldBytes.data(), static_cast<size_t>(change.size()));
  const FieldType type = sectionTable[address.section].fields[address.field].type;
  // The same choices serve the parsing and the refusal's text, so the names a message lists are
  // those the value was checked against.
  const ValueChoices choices = commandChoices(target);
  const ValueInput input = parseFieldInput(type, options.value, change.before(), choices);
  if (input.refusal != InputRefusal::none) {
    errors << messagePrefix << options.target.shown << ": " << fieldLabel(target, address) << ": "
           << refusalText(input, type, choices) << "; nothing written" << refusalHint(input, type, choices) << '\n';
    return exitRefused;
  }
  change.newBytes = input.bytes;
  ChangeEnding ending;
  ending.countLine = false;
  return finishChanges(target, options.target, files, {&change, 1}, ending, out, errors);
}

}  // namespace tabulith
