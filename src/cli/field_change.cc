/*
 * Puts field changes into words and shows a file as it would read with them applied. listChanges
 * reads the old texts from the target and the new ones from the view that withChangesLaidOver
 * builds, and changeLine turns each result into a line.
 */
#include "cli/field_change.h"

#include "cli/field_report.h"

namespace tabulith {

std::string changeName(const FieldChange& change) {
  return sectionName(change.address.section) + " record " + std::to_string(change.address.record) + " " +
         fieldName(change.address.section, change.address.field);
}

std::string changeLine(const ListedChange& listed) {
  const FieldChange& change = listed.change;
  std::string line = fieldLabel(change.address, listed.recordName) + ": " + listed.oldText + " -> " + listed.newText;
  if (listed.oldText == listed.newText) {
    line += " (" + hexBytes(change.before(), true) + " -> " + hexBytes(change.after(), true) + ')';
  }
  return line;
}

std::vector<ListedChange> listChanges(TargetFile& target, std::span<const FieldChange> changes) {
  std::vector<ListedChange> listed;
  TargetFile& before = target;
  // This view must not outlive `target`, so it stays local and only the texts read from it are
  // returned.
  TargetFile after = withChangesLaidOver(target, changes);
  // Once for each file, not once a change: the names of 46 records.
  const ValueChoices beforeChoices = commandChoices(before);
  const ValueChoices afterChoices = commandChoices(after);
  listed.reserve(changes.size());
  for (const FieldChange& change : changes) {
    listed.push_back({change, recordName(beforeChoices, change.address.section, change.address.record),
                      readFieldReport(before, change.address, beforeChoices).text,
                      readFieldReport(after, change.address, afterChoices).text});
  }
  return listed;
}

TargetFile withChangesLaidOver(TargetFile& target, std::span<const FieldChange> changes) {
  std::vector<ByteRun> runs;
  // after() is a view into the change's own newBytes; looping by reference keeps it on the
  // caller's storage, not on a copy that ends with each turn.
  for (const FieldChange& change : changes) runs.push_back({change.offset(), change.after()});
  return target.withRunsLaidOver(runs);
}

}  // namespace tabulith
