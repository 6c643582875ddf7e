#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulith {

// The process that holds a lock on a file, as far as the system tells.
struct LockHolder {
  int64_t pid = 0;
  // Its command name (/proc/PID/comm) as raw bytes, outside input to be
  // escaped before it is shown; empty when it cannot be read.
  std::string name;
  friend bool operator==(const LockHolder&, const LockHolder&) = default;
};

// One granted lock as a line of /proc/locks lists it ("1: FLOCK  ADVISORY
// WRITE 932 fe:00:10954584 0 EOF"): its kind, the pid it names and the file,
// as the device's major and minor number (hex there) and the inode number.
struct LockEntry {
  std::string kind;  // FLOCK, POSIX, OFDLCK, LEASE, ...
  int64_t pid = 0;
  unsigned major = 0;
  unsigned minor = 0;
  uint64_t inode = 0;
  friend bool operator==(const LockEntry&, const LockEntry&) = default;
};

// The granted locks in a text laid out as /proc/locks is; waiters ("->")
// and lines that do not parse are left out.
std::vector<LockEntry> parseLockTable(std::string_view text);

// Who holds a flock() lock on the file `device` / `inode`, from /proc/locks.
// Where the file system shows other device numbers there than stat() does
// (overlay file systems), a lock on the same inode number counts when that
// process has the file open. Nothing when the system does not say (no
// /proc, no such lock, a holder in another pid namespace).
std::optional<LockHolder> findFlockHolder(dev_t device, ino_t inode);

// Process `pid` as a holder, with its name when /proc gives it.
LockHolder processLockHolder(int64_t pid);

// The holder for a message: `process 42, "python3"`, its name escaped (and
// left out when unknown).
std::string holderDescription(const LockHolder& holder);

}  // namespace tabulith
