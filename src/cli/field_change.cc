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
  TargetFile after = withChangesLaidOver(target, changes);
  for (const FieldChange& change : changes) {
    listed.push_back({change, recordName(before, change.address.section, change.address.record),
                      readFieldReport(before, change.address).text, readFieldReport(after, change.address).text});
  }
  return listed;
}

TargetFile withChangesLaidOver(TargetFile& target, std::span<const FieldChange> changes) {
  std::vector<ByteRun> runs;
  for (const FieldChange& change : changes) runs.push_back({change.offset(), change.after()});
  return target.withRunsLaidOver(runs);
}

}  // namespace tabulith
