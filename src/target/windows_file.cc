/*
 * Puts the file operations of an open target on Win32 handles, and opens names into such handles.
 * The opener resolves a name to a full path, turns away what is not a disk file, and hands the
 * handle over with the volume, file index and size it had at the open. checkName later holds those
 * values against what the name reaches then. Each read, write and lock passes its own offset, so
 * none depends on the handle's file position. At most one range lock is on record at a time, in
 * held_. Failures come back as errno values, 0 meaning success.
 */
#include "target/windows_file.h"

#include <restartmanager.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/windows_utf16.h"

namespace tabulith {

namespace {

// The most one ReadFile or WriteFile call moves.
constexpr size_t callLimit = 1u << 30;

// `fileType` is one of the S_IF values, given where the kind of a non-regular file is known and
// left 0 elsewhere.
OpenResult refused(OpenRefusal refusal, int error, unsigned fileType = 0) {
  OpenResult result;
  result.failure.refusal = refusal;
  result.failure.error = error;
  result.failure.fileType = fileType;
  return result;
}

// Splits the offset into two 32-bit halves: 0x100000010 gives OffsetHigh 1 and Offset 0x10. The
// other fields must stay zero, as the braces leave them.
OVERLAPPED at(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// The index tells files apart only within one volume, so it is compared together with the volume
// serial number. The high half is widened before the shift, which would otherwise lose it.
uint64_t fileIndex(const BY_HANDLE_FILE_INFORMATION& info) {
  return uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
}

int64_t fileSize(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
}

// A handle closed when it goes, unless it was handed on.
class Handle {
 public:
  // "No handle" is INVALID_HANDLE_VALUE, which CreateFileW gives on failure, not null.
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// The first call counts the terminating null and the second does not: "C:\a" needs 5, then gives
// 4. A length of `needed` or more means the path grew in between, as when the current directory
// changed; the name is then used as given.
std::wstring fullPath(const std::wstring& name) {
  const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return name;
  full.resize(length);
  return full;
}

}  // namespace

// Anything unlisted, even ERROR_SUCCESS, becomes EIO, so a failed call is never passed on as 0.
int errnoOfWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    // Windows range locks bind reads and writes too: one that runs into another handle's lock
    // fails with this error.
    case ERROR_LOCK_VIOLATION:
      return EWOULDBLOCK;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return EOPNOTSUPP;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

// Takes over `handle`, which `opened` must describe. `wait` is kept by address, so it has to
// outlive this object.
WindowsFile::WindowsFile(HANDLE handle, std::wstring name, const BY_HANDLE_FILE_INFORMATION& opened, LockWait& wait)
    : handle_(handle),
      name_(std::move(name)),
      volume_(opened.dwVolumeSerialNumber),
      index_(fileIndex(opened)),
      expectedSize_(fileSize(opened)),
      wait_(&wait) {}

// close() leaves INVALID_HANDLE_VALUE behind, so nothing is closed twice. A failed close goes
// unreported here.
WindowsFile::~WindowsFile() {
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

// Reaching the end of the file is success with `got` short: 20 bytes asked at 90 of a 100-byte
// file give 0 and `got` 10. After an error, `got` still counts what was read before it.
int WindowsFile::readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  if (offset < 0) return EINVAL;
  while (got < count) {
    OVERLAPPED where = at(static_cast<uint64_t>(offset) + got);
    DWORD n = 0;
    // The cap keeps the count within a DWORD; 5 GiB cast directly would ask for 1 GiB.
    if (!::ReadFile(handle_, buffer + got, static_cast<DWORD>(std::min(count - got, callLimit)), &n, &where)) {
      const DWORD error = ::GetLastError();
      // With an explicit offset at or past the end, ReadFile fails with this error instead of
      // succeeding with 0 bytes.
      if (error == ERROR_HANDLE_EOF) break;
      return errnoOfWindowsError(error);
    }
    if (n == 0) break;  // end of file
    got += n;
  }
  return 0;
}

// `written` counts the bytes that went out even when an error follows, so a caller knows how far
// old bytes must be put back. expectedSize_ moves with each partial write for the same reason: 20
// bytes at 90 of a 100-byte file make it 110.
int WindowsFile::writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) {
  written = 0;
  if (offset < 0) return EINVAL;
  while (written < count) {
    OVERLAPPED where = at(static_cast<uint64_t>(offset) + written);
    DWORD n = 0;
    if (!::WriteFile(handle_, bytes + written, static_cast<DWORD>(std::min(count - written, callLimit)), &n, &where)) {
      return errnoOfWindowsError(::GetLastError());
    }
    // Success without progress would repeat this loop forever.
    if (n == 0) return EIO;
    written += n;
    // A write past the end grows the file: that size is this handle's own.
    expectedSize_ = std::max(expectedSize_, offset + static_cast<int64_t>(written));
  }
  return 0;
}

// Asks the handle each time rather than answering from expectedSize_, so growth by another program
// shows. `bytes` is untouched on failure.
int WindowsFile::size(int64_t& bytes) {
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(handle_, &length)) return errnoOfWindowsError(::GetLastError());
  bytes = length.QuadPart;
  return 0;
}

// FlushFileBuffers needs a handle opened for writing; on a read-only one it is refused.
int WindowsFile::sync() {
  if (!::FlushFileBuffers(handle_)) return errnoOfWindowsError(::GetLastError());
  return 0;
}

int WindowsFile::close() {
  // Emptied before the close, so that the destructor does not try again even when CloseHandle
  // fails.
  HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
  held_.reset();  // the locks go with the handle
  if (!::CloseHandle(handle)) return errnoOfWindowsError(::GetLastError());
  return 0;
}

// `change` is set only when 0 is returned. Identity is compared before size, since the size of a
// different file says nothing about this one. If own writes took the file from 100 to 110 bytes,
// 110 is no change, while 115 is resized.
int WindowsFile::checkName(FileChange& change) {
  if (handle_ == INVALID_HANDLE_VALUE) return EBADF;
  // Asking for attributes only, and sharing everything, keeps this look from clashing with the
  // handle already open. The backup flag lets a directory open too, so one that took over the name
  // counts as replaced.
  Handle now(::CreateFileW(name_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!now.valid()) {
    const DWORD error = ::GetLastError();
    // Other errors, such as denied access, leave open whether the name still exists, so they are
    // not taken for a removal.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return errnoOfWindowsError(error);
    change = FileChange::removed;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(now.get(), &info)) return errnoOfWindowsError(::GetLastError());
  if (info.dwVolumeSerialNumber != volume_ || fileIndex(info) != index_) {
    change = FileChange::replaced;
  } else if (fileSize(info) != expectedSize_) {
    change = FileChange::resized;
  } else {
    change = FileChange::none;
  }
  return 0;
}

// UnlockFileEx must be given exactly the range that was locked, which is why held_ keeps it. The
// record is dropped before the call, so a failed unlock is reported once and not tried again.
int WindowsFile::unlockHeld() {
  if (!held_) return 0;
  OVERLAPPED where = at(held_->offset);
  const HeldRange range = *held_;
  held_.reset();
  if (!::UnlockFileEx(handle_, 0, static_cast<DWORD>(range.length & 0xFFFFFFFFu),
                      static_cast<DWORD>(range.length >> 32), &where)) {
    return errnoOfWindowsError(::GetLastError());
  }
  return 0;
}

// The old lock goes first, because an exclusive lock conflicts even with one held through the same
// handle. Nothing is locked between the two, and a refused request does not bring the old lock
// back. RangeLock::none only unlocks.
int WindowsFile::lockRange(RangeLock lock, int64_t offset, size_t count) {
  if (handle_ == INVALID_HANDLE_VALUE) return EBADF;
  if (offset < 0) return EINVAL;
  if (int error = unlockHeld()) return error;
  if (lock == RangeLock::none) return 0;
  const auto start = static_cast<uint64_t>(offset);
  // A count of 0 reaches as far as any file can grow.
  const uint64_t length = count == 0 ? std::numeric_limits<uint64_t>::max() - start : count;
  // Without the first flag LockFileEx would block inside the call; this way each attempt returns
  // at once and the waiting is left to waitForLock.
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (lock == RangeLock::write ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return waitForLock(*wait_, [&] {
    OVERLAPPED where = at(start);
    if (::LockFileEx(handle_, flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu), static_cast<DWORD>(length >> 32),
                     &where)) {
      // Recorded only for a lock really taken: where locks are unsupported the result is also 0,
      // but held_ stays empty and unlockHeld has nothing to do.
      held_ = HeldRange{start, length};
      return 0;
    }
    const DWORD error = ::GetLastError();
    // As where the file system keeps no such locks elsewhere: the share
    // modes still keep writers apart.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return 0;
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return EAGAIN;
    return errnoOfWindowsError(error);
  });
}

std::string WindowsFile::currentPath() {
  if (handle_ == INVALID_HANDLE_VALUE) return "";
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle_, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // A result that fits excludes the terminating null, while one that does not is the size needed
  // with it. A path of 260 characters does not fit MAX_PATH and gives 261, so the call is repeated
  // with more room.
  if (length >= path.size()) {
    path.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle_, path.data(), static_cast<DWORD>(path.size()),
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length == 0 || length >= path.size()) return "";
  path.resize(length);
  // Some systems (Wine) answer with the name the file was opened by, even
  // after it was renamed: a name that does not reach this very file is
  // not said at all.
  Handle named(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!named.valid() || !::GetFileInformationByHandle(named.get(), &info) || info.dwVolumeSerialNumber != volume_ ||
      fileIndex(info) != index_) {
    return "";
  }
  // The longer prefix is tested first, since it also begins with the shorter one.
  // \\?\UNC\server\share\f becomes \\server\share\f, and \\?\C:\f becomes C:\f.
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    path = L"\\\\" + path.substr(8);
  } else if (path.starts_with(L"\\\\?\\")) {
    path = path.substr(4);
  }
  return toUtf8(path);
}

// Asks the Restart Manager who uses the file and names the first process listed, even if there are
// several. A step that fails gives no holder, and a session once started is ended on each path.
std::optional<LockHolder> findFileHolder(const std::wstring& path) {
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<LockHolder> holder;
  LPCWSTR files[] = {path.c_str()};
  if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
    std::vector<RM_PROCESS_INFO> processes(4);
    UINT needed = 0;
    UINT count = static_cast<UINT>(processes.size());
    DWORD reasons = 0;
    DWORD result = ::RmGetList(session, &needed, &count, processes.data(), &reasons);
    // With 6 users the 4 slots are too few, `needed` comes back as 6 and the list is asked for
    // again. If it has outgrown that too, no holder is named.
    if (result == ERROR_MORE_DATA) {
      processes.resize(needed);
      count = needed;
      result = ::RmGetList(session, &needed, &count, processes.data(), &reasons);
    }
    if (result == ERROR_SUCCESS && count > 0) {
      const RM_PROCESS_INFO& first = processes[0];
      holder = LockHolder{static_cast<int64_t>(first.Process.dwProcessId), toUtf8(first.strAppName)};
    }
  }
  ::RmEndSession(session);
  return holder;
}

OpenResult WindowsFileOpener::open(const Text& name) {
  const std::string path = name.str();
  // The Windows calls stop at the first null, so such a name would open a different, shorter one.
  if (path.find('\0') != std::string::npos) return refused(OpenRefusal::otherError, EINVAL);
  if (path.empty()) return refused(OpenRefusal::missing, ENOENT);
  const std::wstring wide = toUtf16(path);
  if (wide.empty()) return refused(OpenRefusal::otherError, EINVAL);
  const std::wstring full = fullPath(wide);

  // Seen before the open, so that a directory or a device is not opened.
  const DWORD attributes = ::GetFileAttributesW(full.c_str());
  // Attributes that cannot be read refuse nothing yet: the error of CreateFileW below decides why.
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refused(OpenRefusal::notRegularFile, 0, S_IFDIR);
  const bool writing = access_ == Access::readWrite;
  // CreateFileW would report this as plain denied access; tested here, it gets its own refusal.
  if (writing && exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return refused(OpenRefusal::noWritePermission, 0);
  }

  const DWORD access = writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // A writer does not share writing, so a second writer meets a sharing violation. Readers do
  // share it, or they could not open beside a writer. Sharing deletion lets the file be renamed or
  // removed while open, which checkName then notices.
  const DWORD share =
      writing ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Not inherited by programs this one starts.
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  Handle handle(::CreateFileW(full.c_str(), access, share, &security, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    const DWORD error = ::GetLastError();
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return refused(OpenRefusal::missing, ENOENT);
      case ERROR_WRITE_PROTECT:
        return refused(OpenRefusal::readOnlyFileSystem, EROFS);
      case ERROR_ACCESS_DENIED:
        return refused(OpenRefusal::permissionDenied, EACCES);
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION: {
        OpenResult result = refused(OpenRefusal::locked, EWOULDBLOCK);
        result.failure.holder = findFileHolder(full);
        return result;
      }
      default:
        return refused(OpenRefusal::otherError, errnoOfWindowsError(error));
    }
  }
  // Asked of the handle, since a device name such as NUL can get past the attribute check.
  switch (::GetFileType(handle.get())) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      return refused(OpenRefusal::notRegularFile, 0, S_IFCHR);
    case FILE_TYPE_PIPE:
      return refused(OpenRefusal::notRegularFile, 0, S_IFIFO);
    default:
      return refused(OpenRefusal::notRegularFile, 0);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) {
    return refused(OpenRefusal::otherError, errnoOfWindowsError(::GetLastError()));
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refused(OpenRefusal::notRegularFile, 0, S_IFDIR);
  OpenResult result;
  // `info` comes from this same handle, so the identity and size that checkName compares against
  // belong to the file really opened. release() keeps the guard from closing it.
  result.file = std::make_unique<WindowsFile>(handle.release(), full, info, *wait_);
  return result;
}

}  // namespace tabulith
