#include "cli/diff_command.h"

#include <algorithm>
#include <vector>

#include "cli/field_change.h"
#include "cli/field_report.h"
#include "cli/patch_document.h"

namespace tabulith {

namespace {

// The tables' bytes, from the first byte of the lower one on.
std::vector<uint8_t> tableBytes(TargetFile& target) {
  std::vector<uint8_t> bytes(static_cast<size_t>(tablesEnd() - tablesBegin()));
  target.readBytesAt(tablesBegin(), bytes.data(), bytes.size());
  return bytes;
}

std::vector<FieldChange> changedFields(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  std::vector<FieldChange> changes;
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    for (int32_t record = 0; record < def.recordCount; ++record) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        FieldChange change{section, record, field, {}, {}};
        const auto at = static_cast<size_t>(change.offset() - tablesBegin());
        const auto size = static_cast<size_t>(change.size());
        std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(at), size, change.oldBytes.begin());
        std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(at), size, change.newBytes.begin());
        if (change.oldBytes != change.newBytes) changes.push_back(change);
      }
    }
  }
  return changes;
}

}  // namespace

int runDiff(const DiffOptions& options, CommandFiles& files, std::ostream& out, std::ostream& errors) {
  // Each file's failure is its own: the report names the file it met.
  TargetFile oldTarget, newTarget;
  if (openCommandTarget(options.oldFile, TargetAccess::read, files, oldTarget, errors) != TargetOpening::opened ||
      openCommandTarget(options.newFile, TargetAccess::read, files, newTarget, errors) != TargetOpening::opened) {
    return exitDiffTrouble;
  }
  std::vector<ListedChange> changes;
  for (const FieldChange& change : changedFields(tableBytes(oldTarget), tableBytes(newTarget))) {
    ListedChange listed{change, {}, {}, {}};
    listed.recordName = recordName(oldTarget, change.address.section, change.address.record);
    listed.oldText = readFieldReport(oldTarget, change.address).text;
    listed.newText = readFieldReport(newTarget, change.address).text;
    changes.push_back(std::move(listed));
  }
  const bool oldClosed = closeReadTarget(oldTarget, options.oldFile, errors);
  if (!closeReadTarget(newTarget, options.newFile, errors) || !oldClosed) return exitDiffTrouble;

  if (options.format == DiffFormat::json) {
    out << writePatch(changes);
  } else {
    for (const ListedChange& change : changes) out << changeLine(change) << '\n';
  }
  return changes.empty() ? exitDiffSame : exitDiffDifferent;
}

}  // namespace tabulith
