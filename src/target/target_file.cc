/*
 * Reads and writes the target file by offset, with a snapshot of bytes in front of it. A read is
 * served from the snapshot, then from the source a view was made from, then from the file. A write
 * locks its range, checks the name, writes, syncs, checks again and unlocks; if a step after the
 * write fails, failAfterWrite() puts the old bytes back. The first failure is kept in failure_ and
 * stops later reads and writes of the file until openTarget() clears it, whereas a lock that is
 * merely held leaves it unset.
 */
#include "target/target_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace tabulith {

std::optional<OpenFailure> TargetFile::openTarget(FileOpener& opener, const Text& name,
                                                  const std::optional<NameLook>& look) {
  // A caller that has already looked the name up passes its look on, which can spare the opener a
  // second one.
  OpenResult opened = look ? opener.openLookedUp(name, *look) : opener.open(name);
  file_ = std::move(opened.file);
  failure_.reset();
  snapshot_ = FileSnapshot(windowCapacity, windowSpanSlots);
  if (file_) return std::nullopt;
  return std::move(opened.failure);
}

// Gives false when any failure was recorded since the open, not just one of the close, so the
// caller learns here of reads that silently gave zeros.
bool TargetFile::closeTarget() {
  source_ = nullptr;
  snapshot_.clear();
  if (!file_) return !failure_;
  // Taken out of file_ first: on each return below the object goes, and with it a descriptor that
  // was not closed explicitly.
  std::unique_ptr<FileIo> file = std::move(file_);
  if (failure_) return false;
  if (int error = file->close()) return fail(FileFailure::ofCall(FileOperation::close, -1, error));
  return true;
}

// Later failures are mostly consequences, so the first one stays. The constant false lets callers
// return the call directly.
bool TargetFile::fail(FileFailure failure) {
  if (!failure_) failure_ = std::move(failure);
  return false;
}

// Fills the snapshot just when it is empty; one already there is left as it is and the result
// carries false. At most windowCapacity bytes are read ahead, and a failed read is recorded as a
// failure of the file.
TargetFile::JoinedReads TargetFile::joinReads(int32_t offset, size_t count) {
  if (!snapshot_.empty() || failure_ || !file_) return JoinedReads(*this, false);
  if (int error = snapshot_.add(*file_, offset, std::min(count, windowCapacity))) {
    fail(FileFailure::ofCall(FileOperation::read, offset, error));
    return JoinedReads(*this, false);
  }
  return JoinedReads(*this, true);
}

// Adds to a snapshot already begun. False without a new failure means there was none or no room
// for `count` more bytes.
bool TargetFile::joinMoreReads(int32_t offset, size_t count) {
  if (snapshot_.empty() || failure_ || !file_ || !snapshot_.fits(count)) return false;
  if (int error = snapshot_.add(*file_, offset, count))
    return fail(FileFailure::ofCall(FileOperation::read, offset, error));
  return true;
}

// Tells a busy lock from a broken one. EAGAIN and EINTR give `locked` and `interrupted` with
// details in lockRefusal_, and the file stays usable for another try; any other errno becomes a
// lasting failure.
FileResult TargetFile::lockNotTaken(int error, RangeLock lock, int64_t offset, size_t count) {
  if (error != EAGAIN && error != EINTR) {
    fail(FileFailure::ofCall(FileOperation::lock, offset, error));
    return FileOutcome::failed;
  }
  lockRefusal_ = LockRefusal{error == EINTR, file_->lockWaitLimit(), file_->rangeLockHolder(lock, offset, count)};
  return error == EINTR ? FileOutcome::interrupted : FileOutcome::locked;
}

// The read lock spans size and bytes, so that a writer taking range locks cannot change the file
// between the two steps.
FileResult TargetFile::readWholeFile(bool lock) {
  if (failure_ || !file_) return FileOutcome::failed;
  if (lock) {
    if (int error = file_->lockRange(RangeLock::read, 0, 0)) return lockNotTaken(error, RangeLock::read, 0, 0);
  }
  int64_t size = 0;
  if (int error = file_->size(size)) {
    fail(FileFailure::ofCall(FileOperation::size, -1, error));
    return FileOutcome::failed;
  }
  const auto count = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(wholeFileLimit)));
  snapshot_ = FileSnapshot(count, 1);
  if (int error = snapshot_.add(*file_, 0, count)) {
    fail(FileFailure::ofCall(FileOperation::read, 0, error));
    return FileOutcome::failed;
  }
  // Marked whole just when nothing was cut off at wholeFileLimit; otherwise targetSize() would
  // take the cut length for the file's size.
  if (count == static_cast<size_t>(size)) snapshot_.holdsWholeFile(size);
  if (lock) {
    if (int error = file_->lockRange(RangeLock::none, 0, 0)) {
      fail(FileFailure::ofCall(FileOperation::unlock, 0, error));
      return FileOutcome::failed;
    }
  }
  return FileOutcome::done;
}

// The view copies the snapshot and lays the runs over the copy, leaving this object's bytes alone.
// It keeps a pointer to this object for the rest, so this object must outlive it and stay in
// place. Having no file of its own, it refuses writes with EBADF.
TargetFile TargetFile::withRunsLaidOver(std::span<const ByteRun> runs) {
  TargetFile view;
  view.source_ = this;
  view.snapshot_ = snapshot_;
  for (const ByteRun& run : runs) view.snapshot_.lay(run.offset, run.bytes.data(), run.bytes.size());
  return view;
}

void TargetFile::readOutsideWindow(int64_t offset, uint8_t* buffer, size_t count) {
  if (snapshot_.read(offset, buffer, count)) return;
  // Zeros first, so that a return without a file or after an earlier failure still leaves defined
  // bytes.
  std::memset(buffer, 0, count);
  if (source_ != nullptr) {
    source_->read(offset, buffer, count);
    return;
  }
  if (failure_ || !file_) return;
  size_t got = 0;
  if (int error = file_->readAt(offset, buffer, count, got)) {
    fail(FileFailure::ofCall(FileOperation::read, offset, error));
    return;
  }
  // Past the end of the file there is nothing: those bytes read as 0.
  std::memset(buffer + got, 0, count - got);
}

FileResult TargetFile::writeBytesAt(int32_t offset, const uint8_t* bytes, size_t count) {
  if (failure_) return FileOutcome::failed;
  if (!file_) return failWith(FileFailure::ofCall(FileOperation::write, offset, EBADF));
  // Holds what failAfterWrite() puts back; bytes past the end of the file stay 0 here.
  std::vector<uint8_t> old(count);
  if (!snapshot_.read(offset, old.data(), count)) {
    size_t got = 0;
    if (int error = file_->readAt(offset, old.data(), count, got))
      return failWith(FileFailure::ofCall(FileOperation::read, offset, error));
  }
  if (int error = file_->lockRange(RangeLock::write, offset, count))
    return lockNotTaken(error, RangeLock::write, offset, count);
  FileChange change = FileChange::none;
  // Looked up before the first byte goes out: if the name now leads to another file, or the size
  // is not the expected one, nothing is written.
  if (int error = file_->checkName(change)) return failWith(FileFailure::ofCall(FileOperation::nameCheck, -1, error));
  if (change != FileChange::none) return failWith(FileFailure::ofChange(offset, change));
  size_t written = 0;
  if (int error = file_->writeAt(offset, bytes, count, written)) {
    // Passes `written`, not `count`: if 3 of 10 bytes went out, just those 3 are put back. The
    // later steps pass `count` twice, as all bytes were out by then.
    return failAfterWrite(FileFailure::ofCall(FileOperation::write, offset, error), offset, old.data(), written, count);
  }
  if (int error = file_->sync()) {
    return failAfterWrite(FileFailure::ofCall(FileOperation::sync, offset, error), offset, old.data(), count, count);
  }
  // Looked up a second time, because the file may have been replaced, removed or resized while the
  // bytes were being written and synced.
  if (int error = file_->checkName(change)) {
    return failAfterWrite(FileFailure::ofCall(FileOperation::nameCheck, -1, error), offset, old.data(), count, count);
  }
  if (change != FileChange::none) {
    return failAfterWrite(FileFailure::ofChange(offset, change), offset, old.data(), count, count);
  }
  if (int error = file_->lockRange(RangeLock::none, offset, count)) {
    return failAfterWrite(FileFailure::ofCall(FileOperation::unlock, offset, error), offset, old.data(), count, count);
  }
  // The snapshot stays true to the file: what was written is in it too.
  snapshot_.lay(offset, bytes, count);
  return FileOutcome::done;
}

// Puts back the first `length` bytes of a write of `count` and records in the failure how that
// went. The original failure stays the one reported; an error while restoring goes into its undo
// part.
FileResult TargetFile::failAfterWrite(FileFailure failure, int64_t offset, const uint8_t* old, size_t length,
                                      size_t count) {
  if (failure.change == FileChange::resized) {
    // Cut shorter by another program: what it cut away holds nothing of
    // this write, and writing there would lengthen the file again.
    int64_t size = 0;
    if (file_->size(size) == 0) {
      // For a write of 50 bytes at 100, a file now 120 long leaves 20 to restore, and one of 90
      // gives -10, clamped to 0.
      length = static_cast<size_t>(std::clamp<int64_t>(size - offset, 0, static_cast<int64_t>(length)));
    }
  }
  if (length == 0) return failWith(std::move(failure));
  FileFailure::Undo undo{offset, length, count, 0, std::nullopt, 0, {}};
  if (failure.change == FileChange::replaced || failure.change == FileChange::removed) {
    // The open descriptor still leads to the file that was written, which may now have another
    // name; the user can be told where it is.
    undo.fileNowAt = file_->currentPath();
  }
  // Still under the range lock: a reader sees the old bytes or the new.
  size_t restored = 0;
  if (int error = file_->writeAt(offset, old, length, restored)) {
    undo.failedOperation = FileOperation::write;
    undo.failedError = error;
  } else if (int syncError = file_->sync()) {
    undo.failedOperation = FileOperation::sync;
    undo.failedError = syncError;
  }
  // Set on failure too, so that a half-finished restore shows how far it came.
  undo.restored = restored;
  failure.undo = std::move(undo);
  return failWith(std::move(failure));
}

uint8_t TargetFile::readByteAt(int32_t offset) {
  uint8_t byte = 0;
  read(offset, &byte, 1);
  return byte;
}

FileResult TargetFile::writeByteAt(int32_t offset, uint8_t value) { return writeBytesAt(offset, &value, 1); }

// Takes the size from a whole-file snapshot first, so it agrees with the bytes that were read,
// then from a view's source, then from the file. A failure gives 0, the same as an empty file;
// failure_ tells them apart.
int32_t TargetFile::targetSize() {
  int64_t bytes = 0;
  if (const std::optional<int64_t> whole = snapshot_.wholeFileSize()) {
    bytes = *whole;
  } else if (source_ != nullptr) {
    return source_->targetSize();
  } else if (failure_ || !file_) {
    return 0;
  } else if (int error = file_->size(bytes)) {
    fail(FileFailure::ofCall(FileOperation::size, -1, error));
    return 0;
  }
  // Offsets are 32-bit; a larger file is still edited, its tail just out of reach.
  return bytes > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(bytes);
}

}  // namespace tabulith
