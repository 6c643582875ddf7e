#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "cli/command_target.h"
#include "cli/field_change.h"
#include "target/file_io.h"
#include "target/target_file.h"

namespace tabulith {

// Writing a set of field changes all or nothing, for every command that
// changes the file, on a file it opened for writing (under the exclusive
// lock, read whole by openCommandTarget).
//
// The changes are laid over the bytes from the first changed byte to the
// last (all inside the two tables, at most 4,260 bytes), and that span is
// written in one write and synced (TargetFile::writeBytesAt: the name is
// looked up before and after, under a range lock that readers wait for). A
// short or failed write, a failed sync, or a name that no longer reaches the
// file after the write, puts the old span back where it was written; a write
// that finds the file replaced or resized first writes nothing at all. If
// closing the file fails after all, it is opened again and the old span
// written back. SIGINT, SIGTERM or SIGHUP that comes meanwhile is held (see
// CommitSignals) until the write has ended, and then undoes it. Only a
// second failure while putting the bytes back can leave changes in the
// file; the report then says which bytes hold them.
//
// Another program that holds a lock over the span makes the write wait, a
// bounded time (FileIo::lockRange), and then refuses it, nothing written;
// one of those signals that comes during that wait ends it at once, nothing
// written, and the run ends by that signal.
//
// Once the changes are in the file, `report` (the command's listing of
// them) goes to `out`; an output that cannot be written then is a warning
// on `errors`, as the changes are written. The caller prints nothing after.
//
// Returns the command's exit status: exitDone (written), exitRefused
// (locked by another program: the file as it was), exitFailed (the file as
// it was, or what the report says), or
// exitBySignal(n) (the file as it was).
int commitChanges(TargetFile& target, const TargetPath& path, FileOpener& opener, std::span<const FieldChange> changes,
                  std::string_view report, std::ostream& out, std::ostream& errors);

}  // namespace tabulith
