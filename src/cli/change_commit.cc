#include "cli/change_commit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/escaped.h"
#include "schema/section_catalog.h"

namespace tabulith {

namespace {

std::string restoreFailed(const FileFailure& failure) {
  switch (failure.change) {
    case FileChange::replaced:
      return "another program replaced the file";
    case FileChange::removed:
      return "another program removed the file";
    case FileChange::resized:
      return "another program changed the file's size";
    case FileChange::none:
      break;
  }
  return std::string(failure.operation) + " failed: " + std::strerror(failure.error);
}

}  // namespace

ChangedSpan readChangedSpan(TargetFile& target, std::span<const FieldChange> changes) {
  int32_t first = tablesEnd();
  int32_t end = tablesBegin();
  for (const FieldChange& change : changes) {
    first = std::min(first, change.offset());
    end = std::max(end, change.offset() + change.size());
  }
  // Every change is a field of a record of the tables; a span outside them
  // means a change that no check let through.
  if (changes.empty() || first < tablesBegin() || end > tablesEnd()) {
    throw std::logic_error("changes outside the tables");
  }
  ChangedSpan span;
  span.offset = first;
  span.before.resize(static_cast<size_t>(end - first));
  target.readBytesAt(first, span.before.data(), span.before.size());
  span.after = span.before;
  for (const FieldChange& change : changes) {
    std::span<const uint8_t> bytes = change.after();
    std::copy(bytes.begin(), bytes.end(), span.after.begin() + (change.offset() - first));
  }
  return span;
}

CommitOutcome writeAllOrNothing(TargetFile& target, const ChangedSpan& span) {
  CommitOutcome outcome;
  try {
    target.writeBytesAt(span.offset, span.after.data(), span.after.size());
    return outcome;
  } catch (const FileFailure& failure) {
    outcome.failure = failure;
  }
  // A write refused because another program changed the file wrote nothing:
  // there is nothing to put back, and the file is not ours to write now.
  if (outcome.failure->change != FileChange::none) return outcome;
  try {
    target.writeBytesAt(span.offset, span.before.data(), span.before.size());
  } catch (const FileFailure& failure) {
    outcome.restoreProblem = restoreFailed(failure);
  }
  return outcome;
}

CommitOutcome closeAfterCommit(TargetFile& target, FileOpener& opener, const Text& name, const ChangedSpan& span) {
  CommitOutcome outcome;
  try {
    target.closeTarget();
    return outcome;
  } catch (const FileFailure& failure) {
    outcome.failure = failure;
  }
  TargetFile again;
  if (const std::optional<OpenFailure> failure = again.openTarget(opener, name)) {
    outcome.restoreProblem = "cannot open " + escaped(name.view()) + ": " + failure->reason(name);
    return outcome;
  }
  try {
    std::vector<uint8_t> now(span.after.size());
    again.readBytesAt(span.offset, now.data(), now.size());
    if (now != span.after) {
      outcome.restoreProblem = "another program changed it meanwhile";
      return outcome;
    }
    again.writeBytesAt(span.offset, span.before.data(), span.before.size());
  } catch (const FileFailure& failure) {
    outcome.restoreProblem = restoreFailed(failure);
    return outcome;
  }
  // The old bytes are back and synced; a second failed close changes that
  // no more than the first.
  try {
    again.closeTarget();
  } catch (const FileFailure&) {
  }
  return outcome;
}

bool commitChanges(TargetFile& target, const TargetPath& path, FileOpener& opener,
                   std::span<const FieldChange> changes, std::ostream& errors) {
  if (changes.empty()) {
    target.closeTarget();
    return true;
  }
  const ChangedSpan span = readChangedSpan(target, changes);
  CommitOutcome outcome = writeAllOrNothing(target, span);
  if (outcome.written()) outcome = closeAfterCommit(target, opener, path.name, span);
  if (outcome.written()) return true;
  errors << failureReport(*outcome.failure, path) << '\n';
  if (outcome.restoreProblem.empty()) {
    errors << "tabulith: " << path.shown << ": nothing changed: the old bytes were written back\n";
  } else {
    errors << "tabulith: " << path.shown << ": the old bytes could not be written back (" << outcome.restoreProblem
           << "): offsets " << span.offset << " to " << span.offset + static_cast<int32_t>(span.before.size()) - 1
           << " may hold part of the changes\n";
  }
  return false;
}

}  // namespace tabulith
