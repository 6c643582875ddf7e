#include "cli/change_commit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/escaped.h"
#include "base/message.h"
#include "cli/commit_signals.h"
#include "schema/section_catalog.h"

namespace tabulith {

namespace {

// The span the changes cover, as the file holds it and as it will be.
struct ChangedSpan {
  int32_t offset = 0;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;

  std::string offsets() const {
    return "offsets " + std::to_string(offset) + " to " +
           std::to_string(offset + static_cast<int32_t>(before.size()) - 1);
  }
};

// The span of `changes` (at least one), from the file's snapshot, with them
// laid over it.
ChangedSpan changedSpan(TargetFile& target, std::span<const FieldChange> changes) {
  int32_t first = tablesEnd();
  int32_t end = tablesBegin();
  for (const FieldChange& change : changes) {
    first = std::min(first, change.offset());
    end = std::max(end, change.offset() + change.size());
  }
  // Every change is a field of a record of the tables; a span outside them
  // means a change that no check let through.
  if (first < tablesBegin() || end > tablesEnd()) throw std::logic_error("changes outside the tables");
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

// After a close that failed: opens the file again and, if it still holds
// the new span, writes the old one back. Nothing when it did; else why not,
// and what the file holds of the changes, as the end of the report's line.
std::optional<std::string> putBackAfterClose(FileOpener& opener, const TargetPath& path, const ChangedSpan& span) {
  TargetFile again;
  if (const std::optional<OpenFailure> failure = again.openTarget(opener, path.name)) {
    return "(cannot open " + path.shown + ": " + failure->reason(path.name) + "): " + span.offsets() +
           " hold the changes";
  }
  std::vector<uint8_t> now(span.after.size());
  again.readBytesAt(span.offset, now.data(), now.size());
  if (!again.failed() && now != span.after) {
    return "(another program changed " + span.offsets() + " meanwhile)";
  }
  const FileResult undone = again.failed() ? FileResult(FileOutcome::failed)
                                           : again.writeBytesAt(span.offset, span.before.data(), span.before.size());
  if (undone) {
    // The old bytes are back and synced; a second failed close changes
    // that no more than the first.
    again.closeTarget();
    return std::nullopt;
  }
  if (undone.refusedForLock()) {
    return "(another program holds a lock on it" + again.lockRefusal().holderText() + "): " + span.offsets() +
           " hold the changes";
  }
  const FileFailure& failure = *again.failure();
  return "(" + std::string(operationName(failure.operation)) + " failed: " + std::strerror(failure.error) +
         "): " + span.offsets() + (failure.fileAsItWas() ? " hold the changes" : " hold part of the changes");
}

// A write refused for another program's lock: through the whole wait, or
// until a held signal ended the wait. Nothing was written.
int refusedForLock(TargetFile& target, const TargetPath& path, CommitSignals& signals, std::ostream& errors) {
  const LockRefusal refusal = target.lockRefusal();
  // Nothing was written: a failed close changes nothing.
  target.closeTarget();
  if (const int signal = signals.take()) {
    errors << messagePrefix << path.shown << ": " << heldSignalName(signal)
           << " came while another program held a lock on it" << refusal.holderText() << "; nothing written\n";
    return exitBySignal(signal);
  }
  errors << refusal.report(path.name, true) << '\n';
  return exitRefused;
}

// After a held signal: writes the old span back over the new one.
// exitBySignal(signal) when it is back, else exitFailed with what
// the file holds.
int undoForSignal(TargetFile& target, const TargetPath& path, const ChangedSpan& span, int signal,
                  std::ostream& errors) {
  errors << messagePrefix << path.shown << ": " << heldSignalName(signal) << " came during the write";
  const FileResult undone = target.writeBytesAt(span.offset, span.before.data(), span.before.size());
  if (undone) {
    errors << ": nothing changed: the old bytes were written back\n";
    // The old bytes are back and synced: a failed close changes nothing.
    target.closeTarget();
    return exitBySignal(signal);
  }
  if (undone.refusedForLock()) {
    errors << ", and undoing it was refused: another program holds a lock on it" << target.lockRefusal().holderText()
           << "\n";
  } else {
    errors << ", and undoing it failed:\n";
    reportFailure(target, path, false, errors);
  }
  if (!target.failed() || target.failure()->fileAsItWas()) {
    errors << messagePrefix << path.shown << ": " << span.offsets() << " hold the changes\n";
  }
  return exitFailed;
}

}  // namespace

int commitChanges(TargetFile& target, const TargetPath& path, FileOpener& opener, std::span<const FieldChange> changes,
                  std::string_view report, std::ostream& out, std::ostream& errors) {
  CommitSignals signals;
  if (changes.empty()) {
    if (!target.closeTarget()) {
      reportFailure(target, path, true, errors);
      return exitFailed;
    }
  } else {
    const ChangedSpan span = changedSpan(target, changes);
    const FileResult written = target.writeBytesAt(span.offset, span.after.data(), span.after.size());
    if (written.refusedForLock()) return refusedForLock(target, path, signals, errors);
    if (!written) {
      reportFailure(target, path, true, errors);
      return exitFailed;
    }
    if (const int signal = signals.take()) return undoForSignal(target, path, span, signal, errors);
    if (!target.closeTarget()) {
      errors << target.failure()->report(path.name) << '\n';
      if (const std::optional<std::string> problem = putBackAfterClose(opener, path, span)) {
        errors << messagePrefix << path.shown << ": the old bytes could not be written back " << *problem << '\n';
      } else {
        errors << messagePrefix << path.shown << ": nothing changed: the old bytes were written back\n";
      }
      return exitFailed;
    }
  }
  out << report;
  out.flush();
  if (!out) {
    errors << messagePrefix << "warning: standard output could not be written; the changes are written to "
           << path.shown << '\n';
    // What was not written is gone: the output's end cannot fail again.
    out.clear();
  }
  if (const int signal = signals.take()) {
    errors << messagePrefix << path.shown << ": " << heldSignalName(signal)
           << " came after the changes were written: they stay\n";
  }
  return exitDone;
}

}  // namespace tabulith
