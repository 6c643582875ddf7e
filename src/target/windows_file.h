#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "target/file_io.h"
#include "target/lock_holder.h"
#include "target/lock_wait.h"

namespace tabulith {

// A file handle with positioned ReadFile/WriteFile (the offset in an
// OVERLAPPED on a handle opened for synchronous use), FlushFileBuffers, and
// the full name it was opened by, to look it up again.
class WindowsFile : public FileIo {
 public:
  // Takes over `handle`; `name` is the full path it was opened by and
  // `opened` what GetFileInformationByHandle said of it at the open;
  // `wait` (which must outlive it) bounds its waits for range locks.
  WindowsFile(HANDLE handle, std::wstring name, const BY_HANDLE_FILE_INFORMATION& opened,
              LockWait& wait = systemLockWait());
  ~WindowsFile() override;
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) override;
  int size(int64_t& bytes) override;
  int sync() override;
  int close() override;
  // Opens the name for its attributes only (which no share mode keeps
  // out) and compares its volume serial number and file index with the
  // open file's, and its size with the size expected.
  int checkName(FileChange& change) override;
  // LockFileEx over the range (shared for reading, exclusive for writing),
  // with LOCKFILE_FAIL_IMMEDIATELY, tried again after each of the wait's
  // pauses. The lock belongs to this handle; other handles, also in this
  // process, wait for it. One range is held at a time: a new lock lets go
  // of the old one first. A file system that keeps no such locks takes
  // none and says 0.
  int lockRange(RangeLock lock, int64_t offset, size_t count) override;
  std::chrono::milliseconds lockWaitLimit() override { return wait_->limit(); }
  // GetFinalPathNameByHandleW, without its \\?\ prefix, in UTF-8; empty
  // unless that name reaches this file (where a system keeps the name of
  // the open after a rename, it would name another file or none).
  std::string currentPath() override;

 private:
  int unlockHeld();

  HANDLE handle_;
  std::wstring name_;
  DWORD volume_;
  uint64_t index_;
  int64_t expectedSize_;
  LockWait* wait_;
  struct HeldRange {
    uint64_t offset;
    uint64_t length;
  };
  std::optional<HeldRange> held_;
};

// Opens names (UTF-8, relative to the current directory or absolute). The
// file is never created and must be a regular file on a disk. For reading
// and writing, the share mode lets other handles read it (and rename it, as
// on other systems) but neither write it nor open it for writing: a second
// editor or a command that writes, even from this process, is refused while
// the first holds it, and the refusal names the holder where the Restart
// Manager says who it is. A file with the read-only attribute is refused.
//
// Opened for reading only, the file shares everything: a reader reads while
// the editor or a command holds it, under the range lock over the bytes it
// reads (FileIo::lockRange), which every writer takes over the bytes it
// writes.
class WindowsFileOpener : public FileOpener {
 public:
  enum class Access { readWrite, readOnly };

  // `wait` (which must outlive the files) bounds their waits for range locks.
  explicit WindowsFileOpener(Access access = Access::readWrite, LockWait& wait = systemLockWait())
      : access_(access), wait_(&wait) {}
  OpenResult open(const Text& name) override;

 private:
  Access access_;
  LockWait* wait_;
};

// The errno value that stands for a Windows error code in the reports.
int errnoOfWindowsError(DWORD error);

// Who holds the file `path` open, as the Restart Manager names it: the
// first process it lists (its pid and program name, UTF-8). Nothing when it
// lists none or cannot be asked.
std::optional<LockHolder> findFileHolder(const std::wstring& path);

}  // namespace tabulith
