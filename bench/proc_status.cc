/*
 * Reads a process's status text from /proc in one pass and picks the number after a given key.
 */
#include "proc_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tabulith {

long procStatusKiB(pid_t pid, const char* key) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/status", static_cast<long>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[8192];
  size_t length = 0;
  ssize_t got;
  // A read may return less than asked, so it repeats until end of file, an error or a full buffer;
  // one byte stays free for the terminator.
  while (length < sizeof text - 1 && (got = ::read(fd, text + length, sizeof text - 1 - length)) > 0) {
    length += static_cast<size_t>(got);
  }
  ::close(fd);
  text[length] = '\0';
  size_t keyLength = std::strlen(key);
  for (const char* line = text; *line != '\0';) {
    // The colon test keeps a key from matching a longer one: "VmR" does not find "VmRSS". strtol
    // skips the blanks before the number and stops at the unit.
    if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
      return std::strtol(line + keyLength + 1, nullptr, 10);
    }
    const char* next = std::strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return -1;
}

}  // namespace tabulith
