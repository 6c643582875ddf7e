/*
 * Lists changes that the caller has already checked, then either closes the file as a dry run or
 * hands the listing to commitChanges.
 */
#include "cli/change_finish.h"

#include "base/message.h"
#include "cli/change_commit.h"

namespace tabulith {

int finishChanges(TargetFile& target, const TargetPath& path, CommandFiles& files, std::span<const FieldChange> changes,
                  const ChangeEnding& ending, std::ostream& out, std::ostream& errors) {
  // The listing is built first because both endings close the target that listChanges takes.
  std::string report = ending.heading;
  for (const ListedChange& change : listChanges(target, changes)) report += changeLine(change) + '\n';
  const std::string count = counted(changes.size(), "change");
  if (ending.dryRun) {
    if (!closeReadTarget(target, path, errors)) return exitFailed;
    out << report << "dry run: " << count << " checked against " << path.shown << "; nothing written\n";
    return exitDone;
  }
  // Worded as done before the write, since commitChanges prints the report only once the bytes are
  // in.
  if (ending.countLine) report += count + " written to " + path.shown + '\n';
  return commitChanges(target, path, files.writing, changes, report, out, errors);
}

}  // namespace tabulith
