/*
 * Keeps a file's content in a byte vector behind the FileIo interface, so that tests can plan
 * failures, cut-off writes and outside changes for chosen calls and then look at the log. Reads,
 * writes, size queries, syncs, closes, name checks and locks go through arrive(), which carries
 * out the plans, logs the call and gives its errno before the operation touches the bytes. The
 * opener hands out a forwarding handle, so content, plans and log stay with the MemoryFile when a
 * handle is destroyed, and reopened() readies it for the next open.
 */
#include "support/memory_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "schema/game_file.h"

namespace tabulith {

namespace {

// A FileIo that only forwards, so the MemoryFile outlives the handle.
class ForwardingFile : public FileIo {
 public:
  explicit ForwardingFile(FileIo& file) : file_(file) {}
  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
    return file_.readAt(offset, buffer, count, got);
  }
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) override {
    return file_.writeAt(offset, bytes, count, written);
  }
  int size(int64_t& bytes) override { return file_.size(bytes); }
  int sync() override { return file_.sync(); }
  int close() override { return file_.close(); }
  int checkName(FileChange& change) override { return file_.checkName(change); }
  int lockRange(RangeLock lock, int64_t offset, size_t count) override { return file_.lockRange(lock, offset, count); }
  std::optional<LockHolder> rangeLockHolder(RangeLock lock, int64_t offset, size_t count) override {
    return file_.rangeLockHolder(lock, offset, count);
  }
  std::string currentPath() override { return file_.currentPath(); }

 private:
  FileIo& file_;
};

}  // namespace

const char* opName(MemoryFile::Op op) {
  switch (op) {
    case MemoryFile::Op::read:
      return "read";
    case MemoryFile::Op::write:
      return "write";
    case MemoryFile::Op::size:
      return "size";
    case MemoryFile::Op::sync:
      return "sync";
    case MemoryFile::Op::close:
      return "close";
    case MemoryFile::Op::check:
      return "check";
    case MemoryFile::Op::lock:
      return "lock";
    case MemoryFile::Op::unlock:
      return "unlock";
  }
  return "?";
}

// Plans take effect in a fixed order: the action, then the outside change, then the failures, so
// the call already meets what the first two did to the file. Plans tied to a number are erased
// once used.
int MemoryFile::arrive(Call call) {
  int number = callCount() + 1;
  auto action = std::find_if(actionAtNumber_.begin(), actionAtNumber_.end(),
                             [&](const auto& plan) { return plan.first == number; });
  if (action != actionAtNumber_.end()) {
    // Moved out and erased before it runs, because the action may itself plan another one, which
    // could reallocate the vector and leave the iterator dangling.
    const std::function<void()> run = std::move(action->second);
    actionAtNumber_.erase(action);
    run();
  }
  auto changed = std::find_if(changeAtNumber_.begin(), changeAtNumber_.end(),
                              [&](const auto& plan) { return plan.first == number; });
  if (changed != changeAtNumber_.end()) {
    // A resize is not stored as a name state: emptying the bytes makes their size differ from
    // expectedSize_, which is what checkName() compares.
    if (changed->second == FileChange::resized) {
      bytes_.clear();
    } else {
      name_ = changed->second;
    }
    changeAtNumber_.erase(changed);
  }
  // A failure planned by number replaces even this EBADF, while failures planned by kind only fill
  // in where there is no error yet.
  int error = closed_ ? EBADF : 0;
  auto byNumber =
      std::find_if(failAtNumber_.begin(), failAtNumber_.end(), [&](const auto& plan) { return plan.first == number; });
  if (byNumber != failAtNumber_.end()) {
    error = byNumber->second;
    failAtNumber_.erase(byNumber);
  }
  auto byKind = std::find_if(failNextOfKind_.begin(), failNextOfKind_.end(),
                             [&](const auto& plan) { return plan.first == call.op; });
  if (byKind != failNextOfKind_.end()) {
    // The plan is used up by this call even when another error takes precedence over it.
    if (error == 0) error = byKind->second;
    failNextOfKind_.erase(byKind);
  }
  for (const auto& plan : failAlwaysOfKind_) {
    if (plan.first == call.op && error == 0) error = plan.second;
  }
  call.result = error;
  calls_.push_back(std::move(call));
  return error;
}

int MemoryFile::readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  if (int error = arrive({Op::read, offset, count, {}})) return error;
  // arrive() has already logged the call with its own result, so the log entry is corrected along
  // with the return value.
  if (offset < 0) return calls_.back().result = EINVAL;
  if (offset >= static_cast<int64_t>(bytes_.size())) return 0;
  // A read across the end comes back short without an error: with 10 bytes held, 4 asked for at
  // offset 8 give `got` 2. At the end or past it, `got` stays 0.
  got = std::min(count, bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(buffer, bytes_.data() + offset, got);
  return 0;
}

int MemoryFile::writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) {
  written = 0;
  // Taken before arrive(), which logs the call and so moves the count on.
  const int number = callCount() + 1;
  auto shortened = std::find_if(shortAtNumber_.begin(), shortAtNumber_.end(),
                                [&](const auto& plan) { return plan.first == number; });
  size_t reaching = count;
  if (shortened != shortAtNumber_.end()) {
    reaching = std::min(count, shortened->second);
    shortAtNumber_.erase(shortened);
  }
  const int error = arrive({Op::write, offset, count, std::vector<uint8_t>(bytes, bytes + count)});
  if (offset < 0) return calls_.back().result = EINVAL;
  // A failing write stores nothing unless it was cut below its full length. Cut to 3, a write of 4
  // bytes stores 3, sets `written` to 3 and still returns the error; cut to 8, it stores none.
  if (error != 0 && reaching == count) return error;
  if (error != 0) count = reaching;
  size_t end = static_cast<size_t>(offset) + count;
  // A write that starts past the end fills the gap with zeros, as a hole in a real file reads.
  if (end > bytes_.size()) bytes_.resize(end, 0);
  // Growth through the file's own writes raises the expected size too, or checkName() would report
  // it as a resize from outside.
  expectedSize_ = std::max(expectedSize_, end);
  std::copy(bytes, bytes + count, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  written = count;
  return error;
}

int MemoryFile::size(int64_t& bytes) {
  if (int error = arrive({Op::size, 0, 0, {}})) return error;
  bytes = static_cast<int64_t>(bytes_.size());
  return 0;
}

int MemoryFile::sync() { return arrive({Op::sync, 0, 0, {}}); }

int MemoryFile::close() {
  int error = arrive({Op::close, 0, 0, {}});
  // Like a descriptor, the file is gone after close() whatever it reported.
  closed_ = true;
  return error;
}

int MemoryFile::checkName(FileChange& change) {
  if (int error = arrive({Op::check, 0, 0, {}})) return error;
  // A planned name change outranks the size comparison and stays in force until reopened() clears
  // it.
  if (name_ != FileChange::none) {
    change = name_;
  } else {
    change = bytes_.size() == expectedSize_ ? FileChange::none : FileChange::resized;
  }
  return 0;
}

int MemoryFile::lockRange(RangeLock lock, int64_t offset, size_t count) {
  // Releasing a lock is logged as a kind of its own, so tests can count it or make it fail apart
  // from taking one.
  Call call{lock == RangeLock::none ? Op::unlock : Op::lock, offset, count, {}};
  call.lock = lock;
  return arrive(std::move(call));
}

void MemoryFile::beforeCall(int callNumber, std::function<void()> action) {
  actionAtNumber_.emplace_back(callNumber, std::move(action));
}

// Two plans share one number: the cut limits how much is stored, and the failure makes the cut
// count, since writeAt() stores the full length when there is no error.
void MemoryFile::shortWriteAt(int callNumber, size_t reaching, int error) {
  shortAtNumber_.emplace_back(callNumber, reaching);
  failAt(callNumber, error);
}

// Takes the present size as the expected one, so changes made between opens are not reported.
// Plans and the log carry over.
void MemoryFile::reopened() {
  expectedSize_ = bytes_.size();
  name_ = FileChange::none;
  closed_ = false;
}

void MemoryFile::changeAt(int callNumber, FileChange change) { changeAtNumber_.emplace_back(callNumber, change); }

void MemoryFile::failAt(int callNumber, int error) { failAtNumber_.emplace_back(callNumber, error); }

void MemoryFile::failNext(Op op, int error) { failNextOfKind_.emplace_back(op, error); }

void MemoryFile::failAlways(Op op, int error) {
  // At most one standing failure per kind: a new one replaces the old, and error 0 just lifts it.
  std::erase_if(failAlwaysOfKind_, [&](const auto& plan) { return plan.first == op; });
  if (error != 0) failAlwaysOfKind_.emplace_back(op, error);
}

int MemoryFile::count(Op op) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.op == op; }));
}

void MemoryFile::clearCalls() {
  // Keeps the number of dropped calls, so that clearing the log does not lose count of them.
  callsBefore_ += static_cast<int>(calls_.size());
  calls_.clear();
}

OpenResult MemoryFileOpener::open(const Text& name) {
  // Noted before the refusal check, so refused opens are listed as well.
  names_.push_back(name);
  OpenResult result;
  if (refusal_) {
    result.failure = *refusal_;
    return result;
  }
  file_.reopened();
  result.file = std::make_unique<ForwardingFile>(file_);
  return result;
}

void openOnMemory(TargetFile& target, MemoryFile& file) {
  MemoryFileOpener opener(file);
  if (target.openTarget(opener, targetFileName)) throw std::logic_error("memory open refused");
}

}  // namespace tabulith
