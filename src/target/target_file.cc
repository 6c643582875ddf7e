#include "target/target_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tabulith {

std::string FileFailure::report(std::string_view fileName) const {
  std::string text = "tabulith: ";
  const char* what = nullptr;
  switch (change) {
    case FileChange::none:
      break;
    case FileChange::replaced:
      what = "replaced";
      break;
    case FileChange::removed:
      what = "removed";
      break;
    case FileChange::resized:
      what = "changed in size";
      break;
  }
  if (what != nullptr) {
    return text + std::string(fileName) + " was " + what + " by another program; nothing written";
  }
  text += operation;
  text += " failed";
  if (offset >= 0) text += " at offset " + std::to_string(offset);
  text += " of ";
  text += fileName;
  text += ": ";
  text += std::strerror(error);
  return text;
}

std::optional<OpenFailure> TargetFile::openTarget(FileOpener& opener, const Text& name) {
  OpenResult opened = opener.open(name);
  file_ = std::move(opened.file);
  if (file_) return std::nullopt;
  return std::move(opened.failure);
}

void TargetFile::closeTarget() {
  if (!file_) return;
  std::unique_ptr<FileIo> file = std::move(file_);
  if (int error = file->close()) throw FileFailure{"close", -1, error};
}

TargetFile::JoinedReads TargetFile::joinReads(int32_t offset, size_t count) {
  if (spanCount_ > 0) return JoinedReads(*this, false);
  windowUsed_ = 0;
  readSpan(offset, std::min(count, windowCapacity));
  return JoinedReads(*this, true);
}

bool TargetFile::joinMoreReads(int32_t offset, size_t count) {
  if (spanCount_ == 0 || spanCount_ == windowSpanSlots || count > windowCapacity - windowUsed_) return false;
  readSpan(offset, count);
  return true;
}

void TargetFile::readSpan(int64_t offset, size_t count) {
  uint8_t* buffer = window_.data() + windowUsed_;
  size_t got = 0;
  if (int error = file_->readAt(offset, buffer, count, got)) throw FileFailure{"read", offset, error};
  std::memset(buffer + got, 0, count - got);
  spans_[static_cast<size_t>(spanCount_++)] = Span{offset, count, windowUsed_};
  windowUsed_ += count;
}

void TargetFile::read(int64_t offset, uint8_t* buffer, size_t count) {
  for (int i = 0; i < spanCount_; ++i) {
    const Span& span = spans_[static_cast<size_t>(i)];
    const int64_t spanEnd = span.offset + static_cast<int64_t>(span.length);
    if (offset >= span.offset && offset + static_cast<int64_t>(count) <= spanEnd) {
      std::memcpy(buffer, window_.data() + span.start + (offset - span.offset), count);
      return;
    }
  }
  size_t got = 0;
  if (int error = file_->readAt(offset, buffer, count, got)) throw FileFailure{"read", offset, error};
  // Past the end of the file there is nothing: those bytes read as 0.
  std::memset(buffer + got, 0, count - got);
}

void TargetFile::write(int64_t offset, const uint8_t* bytes, size_t count) {
  FileChange change = FileChange::none;
  if (int error = file_->checkName(change)) throw FileFailure{"name check", -1, error};
  if (change != FileChange::none) throw FileFailure{"write", offset, 0, change};
  if (int error = file_->writeAt(offset, bytes, count)) throw FileFailure{"write", offset, error};
  if (int error = file_->sync()) throw FileFailure{"flush", offset, error};
  // The window stays true to the file: what was written is in it too.
  for (int i = 0; i < spanCount_; ++i) {
    const Span& span = spans_[static_cast<size_t>(i)];
    const int64_t from = std::max(offset, span.offset);
    const int64_t to = std::min(offset + static_cast<int64_t>(count), span.offset + static_cast<int64_t>(span.length));
    if (from < to) {
      std::memcpy(window_.data() + span.start + (from - span.offset), bytes + (from - offset),
                  static_cast<size_t>(to - from));
    }
  }
}

uint8_t TargetFile::readByteAt(int32_t offset) {
  uint8_t byte = 0;
  read(offset, &byte, 1);
  return byte;
}

void TargetFile::readBytesAt(int32_t offset, uint8_t* buffer, size_t count) { read(offset, buffer, count); }

void TargetFile::writeByteAt(int32_t offset, uint8_t value) { write(offset, &value, 1); }

void TargetFile::writeBytesAt(int32_t offset, const uint8_t* bytes, size_t count) { write(offset, bytes, count); }

void TargetFile::writeWordAt(int32_t offset, int32_t value) {
  uint32_t word = static_cast<uint32_t>(value) & 0xFFFFu;
  uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
  write(offset, bytes, 2);
}

Reference TargetFile::readRefAt(int32_t offset) {
  uint8_t bytes[4];
  read(offset, bytes, 4);
  return Reference{{bytes[3], bytes[2], bytes[1], bytes[0]}};
}

void TargetFile::writeRefAt(Reference value, int32_t offset) {
  uint8_t bytes[4] = {value.b[3], value.b[2], value.b[1], value.b[0]};
  write(offset, bytes, 4);
}

Text TargetFile::readZString(int32_t offset) {
  uint8_t bytes[textLimit];
  read(offset, bytes, textLimit);
  Text text;
  for (uint8_t byte : bytes) {
    if (byte == 0) break;
    text.append(byte);
  }
  return text;
}

int32_t TargetFile::targetSize() {
  int64_t bytes = 0;
  if (int error = file_->size(bytes)) throw FileFailure{"size query", -1, error};
  // Offsets are 32-bit; a larger file is still edited, its tail just out of reach.
  return bytes > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(bytes);
}

}  // namespace tabulith
