#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
// It also plays the name it was opened by, for checkName(): another program
// may remove or replace that name (removeName(), replaceName()) or change
// the file's size (through bytes()); the size expected is the size at the
// open (see reopened()), grown by writes past the end.
//
// Range locks are logged and granted unless a failure is planned for them:
// nothing else reaches the file.
//
// Calls are numbered from 1 in the order they arrive, all kinds together;
// failAt() and failNext() plan failures by that number or by kind,
// shortWriteAt() a write that stops part way, changeAt() a change by
// another program, beforeCall() anything else.
class MemoryFile : public FileIo {
 public:
  enum class Op { read, write, size, sync, close, check, lock, unlock };

  // One call as it arrived: its offset and count (0 for size, sync and
  // close), the bytes a write carried, the lock taken, and the errno it
  // returned.
  struct Call {
    Op op;
    int64_t offset = 0;
    size_t count = 0;
    std::vector<uint8_t> written;
    int result = 0;
    RangeLock lock = RangeLock::none;
  };

  explicit MemoryFile(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)), expectedSize_(bytes_.size()) {}

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) override;
  int size(int64_t& bytes) override;
  int sync() override;
  int close() override;
  int checkName(FileChange& change) override;
  int lockRange(RangeLock lock, int64_t offset, size_t count) override;
  // What lockHeldBy() set, nothing at first.
  std::optional<LockHolder> rangeLockHolder(RangeLock, int64_t, size_t) override { return holder_; }
  // What movedTo() set, "" at first.
  std::string currentPath() override { return path_; }

  // As a new open finds the file: its name names it, at the size it has
  // now, and it is open again.
  void reopened();
  // Another program removes the name, or puts another file under it.
  void removeName() { name_ = FileChange::removed; }
  void replaceName() { name_ = FileChange::replaced; }
  // Just before the call with number `callNumber` arrives, another program
  // makes `change`: removes or replaces the name, or (resized) truncates the
  // file to 0 bytes.
  void changeAt(int callNumber, FileChange change);

  // The holder rangeLockHolder() names, as another program's lock would
  // (the lock itself is planned with failAlways(Op::lock, EAGAIN)).
  void lockHeldBy(std::optional<LockHolder> holder) { holder_ = std::move(holder); }
  // The path currentPath() gives, as if another program had moved the file.
  void movedTo(std::string path) { path_ = std::move(path); }
  // Just before the call with number `callNumber` arrives, `action` runs.
  void beforeCall(int callNumber, std::function<void()> action);

  // The call with number `callNumber` (counted from the first call ever
  // made on this file, 1 for the first) fails with `error`.
  void failAt(int callNumber, int error);
  // The call with number `callNumber`, a write, puts its first `reaching`
  // bytes in the file and then fails with `error`.
  void shortWriteAt(int callNumber, size_t reaching, int error);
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
  size_t expectedSize_ = 0;
  FileChange name_ = FileChange::none;  // none, removed or replaced
  std::vector<std::pair<int, FileChange>> changeAtNumber_;
  std::vector<std::pair<int, std::function<void()>>> actionAtNumber_;
  std::vector<std::pair<int, size_t>> shortAtNumber_;  // call number, bytes that reach the file
  std::string path_;
  std::optional<LockHolder> holder_;
  std::vector<Call> calls_;
  int callsBefore_ = 0;  // calls forgotten by clearCalls()
  bool closed_ = false;
  std::vector<std::pair<int, int>> failAtNumber_;   // call number, errno
  std::vector<std::pair<Op, int>> failNextOfKind_;  // kind, errno
  std::vector<std::pair<Op, int>> failAlwaysOfKind_;
};

const char* opName(MemoryFile::Op op);

// Hands out one MemoryFile to whoever opens any name (reopened() each
// time), or refuses with a planned reason. The MemoryFile stays the
// caller's: the FileIo handed out only forwards to it, so a test can still
// look at the file after TargetFile took it.
class MemoryFileOpener : public FileOpener {
 public:
  explicit MemoryFileOpener(MemoryFile& file) : file_(file) {}
  OpenResult open(const Text& name) override;

  // Every open from now on is refused with `failure` (nothing: opens again).
  void refuse(std::optional<OpenFailure> failure) { refusal_ = std::move(failure); }
  // The names asked for, in order.
  const std::vector<Text>& namesOpened() const { return names_; }

 private:
  MemoryFile& file_;
  std::optional<OpenFailure> refusal_;
  std::vector<Text> names_;
};

// Opens `target` on `file` (std::logic_error should that be refused).
void openOnMemory(TargetFile& target, MemoryFile& file);

}  // namespace tabulith
