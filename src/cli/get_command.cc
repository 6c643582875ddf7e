/*
 * Opens the target for reading, resolves the three words to an address, reads that field and
 * prints one of its two texts, returning early with an exit status when the opening, the lookup or
 * the close fails.
 */
#include "cli/get_command.h"

#include "cli/field_lookup.h"
#include "cli/field_report.h"

namespace tabulith {

int runGet(const GetOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors) {
  TargetFile target;
  const TargetOpening opening = openCommandTarget(options.target, TargetAccess::read, files, target, errors);
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  FieldAddress address;
  std::string error;
  if (!lookUpField(target, options.section, options.record, options.field, address, error)) {
    errors << "tabulith: " << options.target.shown << ": " << error << '\n';
    return exitCommandRefused;
  }
  const FieldReport report = readFieldReport(target, address);
  const std::string text = options.valueForm ? report.input : report.text;
  // The text is already a separate string, so the target can be closed first; out receives nothing
  // unless that close succeeds.
  if (!closeReadTarget(target, options.target, errors)) return exitCommandFailed;
  out << text << '\n';
  return exitCommandDone;
}

}  // namespace tabulith
