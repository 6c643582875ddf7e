#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/command_target.h"
#include "cli/field_change.h"
#include "target/file_io.h"
#include "target/target_file.h"

namespace tabulith {

// Writing a set of field changes all or nothing, on a file held under the
// exclusive lock.
//
// The changes are laid over the bytes from the first changed byte to the
// last (all inside the two tables, at most 4,260 bytes), and that span is
// written in one write and synced. If the write or the sync fails, the span
// as it was read is written back and synced the same way. If closing the
// file fails after all, the file is opened again and the old span written
// back, so that a command that reports a failure has changed nothing. Only
// a second failure while putting the bytes back can leave part of the
// changes in the file; the report then says so. A write that finds the
// file replaced or resized by another program writes nothing, and then
// nothing is put back either.

// The span the changes cover, as the file holds it and as it will be.
struct ChangedSpan {
  int32_t offset = 0;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};

// Reads the span of `changes` (at least one) and lays them over it. A failed
// read throws FileFailure; nothing has been written then.
ChangedSpan readChangedSpan(TargetFile& target, std::span<const FieldChange> changes);

struct CommitOutcome {
  // The failure that stopped the write, if any: then the changes are not
  // in the file, unless `restoreProblem` says they may partly be.
  std::optional<FileFailure> failure;
  std::string restoreProblem;

  bool written() const { return !failure; }
};

// Writes `span.after` and syncs it; on a failure puts `span.before` back.
CommitOutcome writeAllOrNothing(TargetFile& target, const ChangedSpan& span);

// Closes the file after a successful writeAllOrNothing. When the close
// fails, opens `name` again through `opener`, and if it still holds the new
// bytes, writes the old ones back.
CommitOutcome closeAfterCommit(TargetFile& target, FileOpener& opener, const Text& name, const ChangedSpan& span);

// All of it for a command: reads the span, writes it, closes the file. True
// when every change is written; otherwise the reports are on `errors`.
// Throws FileFailure when the first read fails (nothing written then).
bool commitChanges(TargetFile& target, const TargetPath& path, FileOpener& opener,
                   std::span<const FieldChange> changes, std::ostream& errors);

}  // namespace tabulith
