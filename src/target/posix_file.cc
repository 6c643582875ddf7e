/*
 * Opens regular files and does their input and output through descriptors. PosixFileOpener looks
 * at the name, opens it, checks the descriptor it got, takes the flock when writing and hands the
 * descriptor to a PosixFile, which then owns it. The file's device, inode and size from that check
 * stay with the PosixFile, so that checkName() can later tell whether the name still leads to the
 * same file; writeAt() moves the expected size along. Calls give 0 or an errno, and range locks
 * are retried through waitForLock().
 */
#include "target/posix_file.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace tabulith {

namespace {

// Owner, group and others count alike: 0444 has no write bit, while 0464 has one even if it does
// not serve this user.
bool hasNoWriteBit(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Leaves `file` unset, which is how TargetFile::openTarget() tells a refusal from an opened file.
OpenResult refused(OpenRefusal refusal, int error, unsigned fileType = 0) {
  OpenResult result;
  result.failure.refusal = refusal;
  result.failure.error = error;
  result.failure.fileType = fileType;
  return result;
}

// A descriptor closed when it goes, unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind, so the destructor closes nothing and the new owner is the one to close it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// `fd` moved to a number above 2 (closed on failure, -1 then).
int aboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  // F_DUPFD_CLOEXEC takes the lowest free number from 3 up and sets close-on-exec on the copy,
  // which does not inherit that flag.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // close() may change errno, and the caller reports the errno of the failed duplication.
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

// A count of 0 becomes l_len 0, which fcntl() takes as "to the end of the file, however far it
// grows"; offset 0 with count 0 thus covers the whole file.
struct flock lockRangeOf(RangeLock lock, int64_t offset, size_t count) {
  struct flock range {};
  range.l_type = lock == RangeLock::read ? F_RDLCK : lock == RangeLock::write ? F_WRLCK : F_UNLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(count);
  // l_pid stays 0, as open file description locks require.
  return range;
}

}  // namespace

PosixFile::PosixFile(int fd, int directoryFd, std::string name, const struct stat& opened, LockWait& wait)
    : fd_(fd),
      directoryFd_(directoryFd),
      name_(std::move(name)),
      device_(opened.st_dev),
      inode_(opened.st_ino),
      expectedSize_(opened.st_size),
      wait_(&wait) {}

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
  closeDirectory();
}

void PosixFile::closeDirectory() {
  if (directoryFd_ >= 0) ::close(directoryFd_);
  // AT_FDCWD is negative, so it passes the test above unclosed; the -1 lets the destructor call
  // this again after close().
  directoryFd_ = -1;
}

// A return of 0 with `got` below `count` means the file ended there, as short reads are continued.
// On an error `got` still tells how many bytes came before it.
int PosixFile::readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd_, buffer + got, count - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;  // end of file
    got += static_cast<size_t>(n);
  }
  return 0;
}

// `written` is right on failure too: TargetFile::failAfterWrite() relies on it to put back just
// the bytes that went out.
int PosixFile::writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) {
  written = 0;
  while (written < count) {
    ssize_t n =
        ::pwrite(fd_, bytes + written, count - written, static_cast<off_t>(offset + static_cast<int64_t>(written)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without progress the loop would never end, so a write of nothing counts as an error.
    if (n == 0) return EIO;
    written += static_cast<size_t>(n);
    // A write past the end grows the file: that size is this handle's own.
    expectedSize_ = std::max(expectedSize_, offset + static_cast<int64_t>(written));
  }
  return 0;
}

int PosixFile::size(int64_t& bytes) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  bytes = st.st_size;
  return 0;
}

int PosixFile::sync() {
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int PosixFile::close() {
  int fd = fd_;
  // Cleared before the close, so that the destructor cannot close the same number again after it
  // has been given to another file.
  fd_ = -1;
  closeDirectory();
  // The descriptor is gone after close() whatever it reports, so no retry.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

// Compares identity before size, because the size of a different file says nothing about this one.
// A name that leads nowhere is a result (removed), not an error; the return value is kept for a
// look that itself failed.
int PosixFile::checkName(FileChange& change) {
  if (fd_ < 0) return EBADF;
  struct stat now {};
  // Flags of 0 follow a symbolic link, as the open did, so the file behind the link is compared
  // and not the link.
  if (::fstatat(directoryFd_, name_.c_str(), &now, 0) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return errno;
    change = FileChange::removed;
  } else if (now.st_dev != device_ || now.st_ino != inode_) {
    change = FileChange::replaced;
  } else if (now.st_size != expectedSize_) {
    change = FileChange::resized;
  } else {
    change = FileChange::none;
  }
  return 0;
}

int PosixFile::lockRange(RangeLock lock, int64_t offset, size_t count) {
  struct flock range = lockRangeOf(lock, offset, count);
  const auto tryLock = [&] {
    while (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
      // A file system that keeps no such locks (some network and FUSE
      // ones) still has the editor's flock keeping writers apart: the file
      // is read and written as before there, without them.
      if (errno == ENOLCK || errno == EOPNOTSUPP) return 0;
      // Held by another open file: EACCES is what POSIX also allows.
      if (errno == EAGAIN || errno == EACCES) return EAGAIN;
      // An interrupted call is repeated at once and does not use up one of the wait's tries.
      if (errno != EINTR) return errno;
    }
    return 0;
  };
  // Letting go never waits.
  if (lock == RangeLock::none) return tryLock();
  return waitForLock(*wait_, tryLock);
}

// F_OFD_GETLK overwrites `range` with a lock that stands in the way, or sets F_UNLCK when none
// does any more. The holder may have let go since the refusal, so no answer is a normal outcome.
std::optional<LockHolder> PosixFile::rangeLockHolder(RangeLock lock, int64_t offset, size_t count) {
  struct flock range = lockRangeOf(lock, offset, count);
  if (lock == RangeLock::none || ::fcntl(fd_, F_OFD_GETLK, &range) != 0 || range.l_type == F_UNLCK ||
      range.l_pid <= 0) {
    return std::nullopt;
  }
  return processLockHolder(range.l_pid);
}

std::string PosixFile::currentPath() {
  struct stat st {};
  // With no link left, the link in /proc would still give the old path with " (deleted)" after it,
  // which names no file.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_nlink == 0) return "";
  const std::string link = "/proc/self/fd/" + std::to_string(fd_);
  char path[4096];
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  // readlink() neither ends the text with a zero nor reports a cut, so a completely filled buffer
  // may hold only part of the path and is given up.
  if (length <= 0 || static_cast<size_t>(length) == sizeof path) return "";
  return std::string(path, static_cast<size_t>(length));
}

OpenResult PosixFileOpener::open(const Text& name) { return openFile(name, std::nullopt); }

OpenResult PosixFileOpener::openLookedUp(const Text& name, const NameLook& look) {
  return openFile(name, directoryFd_ == AT_FDCWD ? std::optional<NameLook>(look) : std::nullopt);
}

OpenResult PosixFileOpener::openFile(const Text& name, const std::optional<NameLook>& look) {
  std::string path = name.str();
  // c_str() would end at the zero byte, and a different, shorter name would be opened.
  if (path.find('\0') != std::string::npos) return refused(OpenRefusal::otherError, EINVAL);
  if (path.empty()) return refused(OpenRefusal::missing, ENOENT);

  // Seen before the open, so that a device or a pipe is not even opened:
  // by the caller that just looked, or here.
  struct stat seen {};
  if (look) seen.st_mode = static_cast<mode_t>(look->mode);
  // A mode of 0 in the look stands for no file seen. The open is tried even then, and its errno
  // decides what is reported.
  const bool exists = look ? look->mode != 0 : ::fstatat(directoryFd_, path.c_str(), &seen, 0) == 0;
  if (exists && !S_ISREG(seen.st_mode)) return refused(OpenRefusal::notRegularFile, 0, seen.st_mode & S_IFMT);

  // O_NONBLOCK: should the name turn into a pipe meanwhile, the open does
  // not wait for a writer.
  const bool writing = access_ == Access::readWrite;
  const int opened =
      ::openat(directoryFd_, path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (opened < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
        return refused(OpenRefusal::missing, error);
      case EISDIR:
        return refused(OpenRefusal::notRegularFile, error, S_IFDIR);
      case EROFS:
        return refused(OpenRefusal::readOnlyFileSystem, error);
      case EACCES:
        if (!writing) return refused(OpenRefusal::readDenied, error);
        // The open says just EACCES for both; the mode seen before tells a file marked read-only
        // from one that this user may not reach or write.
        return refused(
            exists && hasNoWriteBit(seen.st_mode) ? OpenRefusal::noWritePermission : OpenRefusal::permissionDenied,
            error);
      default:
        return refused(OpenRefusal::otherError, error);
    }
  }
  Descriptor fd(aboveStandardDescriptors(opened));
  if (fd.get() < 0) return refused(OpenRefusal::otherError, errno);

  // The name may have come to mean another file since the look, so type and permission are judged
  // again on the descriptor itself.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refused(OpenRefusal::otherError, errno);
  if (!S_ISREG(st.st_mode)) return refused(OpenRefusal::notRegularFile, 0, st.st_mode & S_IFMT);
  if (writing && hasNoWriteBit(st.st_mode)) return refused(OpenRefusal::noWritePermission, 0);
  // Stays 0 for a reader, which skips the flock and the refusal below.
  int locked = 0;
  while (writing && (locked = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    if (errno != EWOULDBLOCK) return refused(OpenRefusal::otherError, errno);
    OpenResult result = refused(OpenRefusal::locked, EWOULDBLOCK);
    result.failure.holder = findFlockHolder(st.st_dev, st.st_ino);
    return result;
  }
  // O_NONBLOCK was wanted just for the open itself and is taken off again, the other flags staying
  // as they are.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return refused(OpenRefusal::otherError, errno);

  const int directory = directoryFd_ == AT_FDCWD ? AT_FDCWD : ::fcntl(directoryFd_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // Compared with -1 and not tested for being negative, because AT_FDCWD is a negative number as
  // well.
  if (directory == -1) return refused(OpenRefusal::otherError, errno);
  OpenResult result;
  result.file = std::make_unique<PosixFile>(fd.release(), directory, std::move(path), st, *wait_);
  return result;
}

}  // namespace tabulith
