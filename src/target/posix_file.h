#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "target/file_io.h"
#include "target/lock_wait.h"

namespace tabulith {

// A file descriptor with pread/pwrite/fstat/fdatasync, and the name it was
// opened by (relative to a directory descriptor) to look it up again.
class PosixFile : public FileIo {
 public:
  // Takes over `fd` and `directoryFd` (AT_FDCWD for the current directory,
  // or a descriptor of its own that it closes); `opened` is the file's
  // fstat() at the open; `wait` (which must outlive it) bounds its waits
  // for range locks.
  PosixFile(int fd, int directoryFd, std::string name, const struct stat& opened, LockWait& wait = systemLockWait());
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) override;
  int size(int64_t& bytes) override;
  int sync() override;
  int close() override;
  // One fstatat() of the name: its device and inode against the open
  // file's, its size against the size expected.
  int checkName(FileChange& change) override;
  // An open file description lock (F_OFD_SETLK, tried again after each of
  // the wait's pauses): it belongs to this open of the file, not to the
  // process, and goes with its close. Where the file system keeps no such
  // locks, it takes none and says 0.
  int lockRange(RangeLock lock, int64_t offset, size_t count) override;
  // F_OFD_GETLK's pid (a process lock's; another open file description's
  // has none), and that process's name.
  std::optional<LockHolder> rangeLockHolder(RangeLock lock, int64_t offset, size_t count) override;
  std::chrono::milliseconds lockWaitLimit() override { return wait_->limit(); }
  // /proc/self/fd's link for the descriptor, unless the file has no name
  // left (no link count).
  std::string currentPath() override;

 private:
  void closeDirectory();

  int fd_;
  int directoryFd_;
  std::string name_;
  dev_t device_;
  ino_t inode_;
  int64_t expectedSize_;
  LockWait* wait_;
};

// Opens names relative to a directory (the current one by default). The
// file is never created and must be a regular file; devices and pipes are
// refused before they are opened where that can be seen. A file with no
// write permission bit at all is refused even for root, who could write it
// anyway: the user marked it read-only. The lock is flock(LOCK_EX), so a
// second open of the same file, even from this process, is refused while
// the first is held. The descriptor is close-on-exec and never one of 0, 1
// or 2, so nothing meant for standard output or error can reach the file.
//
// Opened for reading only, the file takes no flock: a reader reads while
// the editor or a command holds it, and takes the range lock over the bytes
// it reads instead (FileIo::lockRange), which every writer takes over the
// bytes it writes. Write permission is then not asked for.
class PosixFileOpener : public FileOpener {
 public:
  enum class Access { readWrite, readOnly };

  // `directoryFd` stays the caller's; each file opened keeps a duplicate.
  // `wait` (which must outlive the files) bounds their waits for range locks.
  explicit PosixFileOpener(int directoryFd = AT_FDCWD, Access access = Access::readWrite,
                           LockWait& wait = systemLockWait())
      : directoryFd_(directoryFd), access_(access), wait_(&wait) {}
  OpenResult open(const Text& name) override;
  // Takes `look` for its own look before the open when its directory is
  // the current one.
  OpenResult openLookedUp(const Text& name, const NameLook& look) override;

 private:
  OpenResult openFile(const Text& name, const std::optional<NameLook>& look);

  int directoryFd_;
  Access access_;
  LockWait* wait_;
};

}  // namespace tabulith
