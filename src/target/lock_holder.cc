/*
 * Finds the process that holds a flock lock on a file, from what Linux shows under /proc, and
 * words it for a message. findFlockHolder() has the lock table parsed, then matches its entries by
 * device and inode, or by inode and the process's open descriptors. processLockHolder() adds the
 * command name to the pid found. The table and the process are read at different moments, so a
 * holder may have exited in between.
 */
#include "target/lock_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/escaped.h"

namespace tabulith {

namespace {

template <typename Number>
bool parseNumber(std::string_view text, Number& value, int base = 10) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // The whole text must be used up: "12" parses, "12x" and an empty text do not.
  return error == std::errc() && stop == end;
}

// "fe:00:10954584": major and minor in hex, the inode in decimal.
bool parseFileId(std::string_view text, LockEntry& entry) {
  const size_t first = text.find(':');
  // Without a first colon `second` becomes npos too, so one test covers both.
  const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  return parseNumber(text.substr(0, first), entry.major, 16) &&
         parseNumber(text.substr(first + 1, second - first - 1), entry.minor, 16) &&
         parseNumber(text.substr(second + 1), entry.inode);
}

// A file that cannot be opened gives an empty string, which callers take as no entries or no name.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string commandName(int64_t pid) {
  std::string name = fileText("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Whether process `pid` has a descriptor open on the file.
bool hasOpen(int64_t pid, dev_t device, ino_t inode) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = ::opendir(path.c_str());
  if (fds == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(fds)) {
    struct stat st {};
    // Skips "." and "..", as descriptor entries are plain numbers.
    if (entry->d_name[0] == '.') continue;
    // Flags of 0 follow the link, so `st` describes the open file and not the entry in /proc.
    if (::fstatat(::dirfd(fds), entry->d_name, &st, 0) == 0 && st.st_dev == device && st.st_ino == inode) {
      found = true;
      break;
    }
  }
  ::closedir(fds);
  return found;
}

}  // namespace

std::vector<LockEntry> parseLockTable(std::string_view text) {
  std::vector<LockEntry> entries;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string id, kind, mode, access, pid, file;
    // "->" in second place marks a request still waiting for a lock, not a holder.
    if (!(words >> id >> kind) || kind == "->") continue;
    if (!(words >> mode >> access >> pid >> file)) continue;
    LockEntry entry;
    entry.kind = kind;
    if (!parseNumber(std::string_view(pid), entry.pid) || !parseFileId(file, entry)) continue;
    entries.push_back(entry);
  }
  return entries;
}

std::optional<LockHolder> findFlockHolder(dev_t device, ino_t inode) {
  const std::vector<LockEntry> locks = parseLockTable(fileText("/proc/locks"));
  std::optional<int64_t> pid;
  for (const LockEntry& lock : locks) {
    // A pid of 0 or less names no process to look up.
    if (lock.kind == "FLOCK" && lock.pid > 0 && lock.inode == inode && lock.major == ::major(device) &&
        lock.minor == ::minor(device)) {
      pid = lock.pid;
      break;
    }
  }
  // Runs only when no entry matched in full, since some file systems, btrfs for one, report
  // another device through stat than the lock table shows. An inode number is unique only within
  // one file system, so hasOpen() must confirm that the process has this very file open.
  for (size_t i = 0; !pid && i < locks.size(); ++i) {
    const LockEntry& lock = locks[i];
    if (lock.kind == "FLOCK" && lock.pid > 0 && lock.inode == inode && hasOpen(lock.pid, device, inode)) {
      pid = lock.pid;
    }
  }
  if (!pid) return std::nullopt;
  return processLockHolder(*pid);
}

LockHolder processLockHolder(int64_t pid) { return LockHolder{pid, commandName(pid)}; }

std::string holderDescription(const LockHolder& holder) {
  std::string text = "process " + std::to_string(holder.pid);
  // The name is left out when it could not be read: "process 42" instead of "process 42, "vim"".
  if (!holder.name.empty()) text += ", \"" + escaped(holder.name) + "\"";
  return text;
}

}  // namespace tabulith
