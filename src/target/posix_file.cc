#include "target/posix_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tabulith {

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
}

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

int PosixFile::writeAt(int64_t offset, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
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
  fd_ = -1;
  // The descriptor is gone after close() whatever it reports, so no retry.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

std::unique_ptr<FileIo> PosixFileOpener::open(const Text& name) {
  std::string path = name.str();
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  if (access_ == Access::readOnly) {
    int fd = ::openat(directoryFd_, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    auto file = std::make_unique<PosixFile>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return nullptr;
    return file;
  }
  int fd = ::openat(directoryFd_, path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  auto file = std::make_unique<PosixFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return nullptr;
  return file;
}

}  // namespace tabulith
