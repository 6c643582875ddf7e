/*
 * Turns a recorded FileFailure into the text of an error report. report() tells three cases apart:
 * a change of the file found with nothing written, a change found once bytes had reached the file,
 * and a call that failed with an errno. Where an undo record exists, undoLine() closes the text
 * with the state those bytes were left in. File names and paths pass through escaped() before they
 * enter the text.
 */
#include "target/file_failure.h"

#include <cstring>

#include "base/escaped.h"
#include "base/message.h"

namespace tabulith {

namespace {

const char* changeText(FileChange change) {
  switch (change) {
    case FileChange::replaced:
      return "replaced";
    case FileChange::removed:
      return "removed";
    case FileChange::resized:
      return "changed in size";
    case FileChange::none:
      break;
  }
  return "";
}

std::string offsets(int64_t from, int64_t to) {
  return from == to ? "offset " + std::to_string(from)
                    : "offsets " + std::to_string(from) + " to " + std::to_string(to);
}

// What became of the bytes that reached the file. `file` names it for the
// report: the name it was opened by, or "that file" once the name went
// elsewhere.
std::string undoLine(const FileFailure::Undo& undo, const std::string& file) {
  // The first byte not yet restored and the last one written, both inclusive: offset 100, length 8
  // and restored 3 give 103 to 107.
  const int64_t from = undo.offset + static_cast<int64_t>(undo.restored);
  const int64_t to = undo.offset + static_cast<int64_t>(undo.length) - 1;
  const std::string subject = std::string(messagePrefix) + file + ":";
  if (undo.done()) return subject + " nothing changed: the old bytes were written back";
  // Past the done() test failedOperation has a value, so it can be dereferenced here.
  const std::string failed =
      std::string(operationName(*undo.failedOperation)) + " failed: " + std::strerror(undo.failedError);
  // A failed sync leaves in doubt every byte written back, so this range starts at undo.offset,
  // not at `from`.
  if (*undo.failedOperation == FileOperation::sync) {
    return subject + " the old bytes were written back but not synced (" + failed +
           "): it reads as it was, but on the disk " + offsets(undo.offset, to) + " may hold the new bytes";
  }
  return subject + " the old bytes could not be written back (" + failed + "): " + offsets(from, to) +
         " hold the new bytes";
}

}  // namespace

const char* operationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::read:
      return "read";
    case FileOperation::write:
      return "write";
    case FileOperation::sync:
      return "flush";
    case FileOperation::size:
      return "size query";
    case FileOperation::close:
      return "close";
    case FileOperation::nameCheck:
      return "name check";
    case FileOperation::lock:
      return "lock";
    case FileOperation::unlock:
      return "unlock";
  }
  return "?";
}

std::string FileFailure::report(const Text& name) const {
  const std::string file = escaped(name.view());
  // Returning here means that a change handled further down comes with an undo record, which the
  // code there dereferences without a test.
  if (change != FileChange::none && !undo) {
    return std::string(messagePrefix) + file + " was " + changeText(change) + " by another program; nothing written";
  }
  std::string text;
  bool moved = false;
  if (change != FileChange::none) {
    text = std::string(messagePrefix) + file + " was " + changeText(change) + " by another program during a write";
    // A resized file still has its name, so only the other changes need to say where the write
    // went.
    if (change != FileChange::resized) {
      moved = true;
      text += "\n" + std::string(messagePrefix) + "the write went to the file that had the name, ";
      text += undo->fileNowAt.empty() ? std::string("which no name reaches now") : "now at " + escaped(undo->fileNowAt);
      text += "; " + file + " was not written";
    }
  } else {
    text = std::string(messagePrefix) + operationName(operation) + " failed";
    if (offset >= 0) text += " at offset " + std::to_string(offset);
    text += " of " + file + ": " + std::strerror(error);
    // Added only for a partial write, such as "(3 of 8 bytes written)".
    if (operation == FileOperation::write && undo && undo->length < undo->count) {
      text += " (" + std::to_string(undo->length) + " of " + std::to_string(undo->count) + " bytes written)";
    }
  }
  // Once the name has moved, `file` would point the reader at the wrong file.
  if (undo) text += "\n" + undoLine(*undo, moved ? "that file" : file);
  return text;
}

}  // namespace tabulith
