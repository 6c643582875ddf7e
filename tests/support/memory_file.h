#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/text.h"
#include "target/file_io.h"
#include "target/target_file.h"

namespace tabulith {

// A file held in memory behind the FileIo interface, for tests that look at
// the bytes and at every call made on the file, and that make chosen calls
// fail. It behaves as PosixFile does: a read at or past the end delivers
// fewer bytes than asked for, a write past the end extends the file with
// zeros, a failed call changes nothing. After close() every call fails with
// EBADF.
//
// Calls are numbered from 1 in the order they arrive, all kinds together;
// failAt() and failNext() plan failures by that number or by kind.
class MemoryFile : public FileIo {
 public:
  enum class Op { read, write, size, sync, close };

  // One call as it arrived: its offset and count (0 for size, sync and
  // close), the bytes a write carried, and the errno it returned.
  struct Call {
    Op op;
    int64_t offset = 0;
    size_t count = 0;
    std::vector<uint8_t> written;
    int result = 0;
  };

  explicit MemoryFile(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count) override;
  int size(int64_t& bytes) override;
  int sync() override;
  int close() override;

  // The call with number `callNumber` (counted from the first call ever
  // made on this file, 1 for the first) fails with `error`.
  void failAt(int callNumber, int error);
  // The next call of kind `op` fails with `error`.
  void failNext(Op op, int error);
  // Every call of kind `op` from now on fails with `error` (0 stops that).
  void failAlways(Op op, int error);

  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The calls since the last clearCalls().
  const std::vector<Call>& calls() const { return calls_; }
  // How many calls have arrived so far, forgotten ones included; the next
  // one gets this number + 1.
  int callCount() const { return callsBefore_ + static_cast<int>(calls_.size()); }
  // Calls of one kind in calls().
  int count(Op op) const;
  int reads() const { return count(Op::read); }
  int writes() const { return count(Op::write); }
  int syncs() const { return count(Op::sync); }
  int sizeQueries() const { return count(Op::size); }
  bool closed() const { return closed_; }
  // Forgets the calls made so far (their numbering goes on).
  void clearCalls();

 private:
  // Logs a call and returns the errno planned for it (0 when none).
  int arrive(Call call);

  std::vector<uint8_t> bytes_;
  std::vector<Call> calls_;
  int callsBefore_ = 0;  // calls forgotten by clearCalls()
  bool closed_ = false;
  std::vector<std::pair<int, int>> failAtNumber_;   // call number, errno
  std::vector<std::pair<Op, int>> failNextOfKind_;  // kind, errno
  std::vector<std::pair<Op, int>> failAlwaysOfKind_;
};

const char* opName(MemoryFile::Op op);

// Hands out one MemoryFile to whoever opens any name, or refuses when told
// to. The MemoryFile stays the caller's: the FileIo handed out only forwards
// to it, so a test can still look at the file after TargetFile took it.
class MemoryFileOpener : public FileOpener {
 public:
  explicit MemoryFileOpener(MemoryFile& file) : file_(file) {}
  std::unique_ptr<FileIo> open(const Text& name) override;

  void refuse(bool refused) { refused_ = refused; }
  // The names asked for, in order.
  const std::vector<Text>& namesOpened() const { return names_; }

 private:
  MemoryFile& file_;
  bool refused_ = false;
  std::vector<Text> names_;
};

// Opens `target` on `file` (no console output is expected: the open succeeds).
void openOnMemory(TargetFile& target, MemoryFile& file);

}  // namespace tabulith
