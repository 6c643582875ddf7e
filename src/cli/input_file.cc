/*
 * Reads a command's text input from a named file or from standard input. standardInputOf finds out
 * what the descriptor holds, and its result goes to readInputText, which looks at it for the name
 * "-" alone. A text longer than `limit` still returns true, so the caller must compare the size.
 */
#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "base/windows_utf16.h"
#endif

namespace tabulith {

StandardInput standardInputOf(int fd, bool wasClosed) {
  if (wasClosed) return StandardInput::closed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno == EBADF ? StandardInput::closed : StandardInput::readable;
  return S_ISDIR(st.st_mode) ? StandardInput::directory : StandardInput::readable;
}

bool readInputText(const std::string& name, std::istream& in, StandardInput standardInput, size_t limit,
                   std::string& text, std::string& reason) {
  text.clear();
  if (name == "-") {
    if (standardInput != StandardInput::readable) {
      reason = standardInput == StandardInput::closed ? "it is closed (nothing to read)" : "it is a directory";
      return false;
    }
    // One byte more than the limit: with a limit of 10, getting 11 bytes tells that the input is
    // too large.
    text.resize(limit + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // A short input sets eof and fail too, so bad alone tells a read error.
    if (!in.bad()) return true;
    reason = "cannot be read";
    return false;
  }
#ifdef _WIN32
  // The name is UTF-8; the bytes come as they are, with no line ends changed.
  const int fd = ::_wopen(toUtf16(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
#endif
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  while (text.size() <= limit) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Taken before close, which may change errno.
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace tabulith
