#include "cli/field_change.h"

#include "cli/field_report.h"
#include "cli/file_image.h"

namespace tabulith {

std::string changeName(const FieldChange& change) {
  return sectionName(change.section) + " record " + std::to_string(change.record) + " " +
         fieldName(change.section, change.field);
}

std::string changeLine(const ListedChange& listed) {
  const FieldChange& change = listed.change;
  std::string line = sectionName(change.section) + ' ' + std::to_string(change.record) + " \"" +
                     listed.recordName + "\" " + fieldName(change.section, change.field) + ": " + listed.oldText +
                     " -> " + listed.newText;
  if (listed.oldText == listed.newText) {
    line += " (" + hexBytes(change.before(), true) + " -> " + hexBytes(change.after(), true) + ')';
  }
  return line;
}

std::vector<ListedChange> listChanges(FileImage& image, std::span<const FieldChange> changes) {
  std::vector<ListedChange> listed;
  FileImage patched(image, changes);
  TargetFile& before = image.target();
  TargetFile& after = patched.target();
  for (const FieldChange& change : changes) {
    listed.push_back({change, recordName(before, change.section, change.record),
                      readFieldReport(before, change.section, change.record, change.field).text,
                      readFieldReport(after, change.section, change.record, change.field).text});
  }
  return listed;
}

}  // namespace tabulith
