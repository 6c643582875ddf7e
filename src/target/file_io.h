#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/text.h"
#include "target/lock_holder.h"
#include "target/lock_wait.h"
#include "target/open_failure.h"

namespace tabulith {

// What became of an open file's name since the open, as another program may
// have changed it: the lock keeps out only programs that ask for it.
enum class FileChange {
  none,      // the name still names the open file, at its size
  replaced,  // the name now names another file
  removed,   // the name names nothing
  resized,   // the same file, but longer or shorter than this handle left it
};

// A lock over a range of the file's bytes, held by one open file against
// the others (two opens in one process are two holders): readers share it,
// a writer holds it alone. A reader that takes it while it reads sees every
// write made under it whole or not at all.
enum class RangeLock {
  read,
  write,
  none,  // lets go of the lock held
};

// One open file, reached only through positioned operations: nothing here
// has a file position of its own or buffers anything between calls. Each
// operation returns 0, or the errno value of its failure.
class FileIo {
 public:
  virtual ~FileIo() = default;

  // Reads up to `count` bytes at `offset`; `got` is less than `count` only
  // at the end of the file.
  virtual int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) = 0;
  // Writes the `count` bytes at `offset`; `written` is how many of them, from
  // the first, reached the file, also when the write fails part way.
  virtual int writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) = 0;
  virtual int size(int64_t& bytes) = 0;
  // Makes the written data durable (survives a power cut).
  virtual int sync() = 0;
  virtual int close() = 0;
  // Looks the file up again by the name it was opened by: `change` says
  // whether that still names this file with the size it had at the open
  // (as grown by this handle's own writes past its end).
  virtual int checkName(FileChange& change) = 0;
  // Takes `lock` over the `count` bytes from `offset` (a count of 0: to the
  // end of the file, however long it grows), waiting a bounded time (a
  // LockWait's) while another open file holds a lock that conflicts:
  // EAGAIN when that still holds it at the end, EINTR when the wait was
  // ended sooner (a signal, a key). RangeLock::none lets go of it.
  virtual int lockRange(RangeLock lock, int64_t offset, size_t count) = 0;
  // How long lockRange waits at most.
  virtual std::chrono::milliseconds lockWaitLimit() { return defaultLockWaitLimit; }
  // Who holds a lock that conflicts with `lock` over those bytes, when the
  // system says; nothing when none does or it does not say.
  virtual std::optional<LockHolder> rangeLockHolder(RangeLock lock, int64_t offset, size_t count) {
    (void)lock, (void)offset, (void)count;
    return std::nullopt;
  }
  // Where the open file is now, as the system names it (an absolute path),
  // for a report after its name changed; empty when no name reaches it any
  // more or the system does not say. Outside input: shown escaped.
  virtual std::string currentPath() = 0;
};

// What an open gives: the file, or why there is none.
struct OpenResult {
  std::unique_ptr<FileIo> file;  // nullptr when refused
  OpenFailure failure;           // why, when refused
};

// Opens existing files.
// What a look at a name from the current directory just found: the file's
// type and permission bits (stat's st_mode), 0 when no file had the name.
struct NameLook {
  uint32_t mode = 0;
};

class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // The named file, or the reason it is refused (missing, not writable,
  // read-only, locked, ...). What else the opener asks of the file (write
  // permission, a lock against other openers) is its own.
  virtual OpenResult open(const Text& name) = 0;
  // The same for a name the caller has just looked at: an opener that
  // would look at the name before opening it may take `look` instead. By
  // default, open(name).
  virtual OpenResult openLookedUp(const Text& name, const NameLook& look) {
    static_cast<void>(look);
    return open(name);
  }
};

}  // namespace tabulith
