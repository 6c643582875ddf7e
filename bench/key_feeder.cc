#include "key_feeder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "measured_console.h"
#include "pseudo_terminal.h"

namespace tabulith {

namespace {

// Nothing at all for this long means something is stuck.
constexpr int stallMs = 30000;
// After the program has said it is ready it still encodes and writes its
// output before it waits: its state is first looked at this long after,
// and then at this interval, so that the looking (which takes locks of the
// program's process) stays out of its way.
constexpr int64_t firstLookNs = 100000;
constexpr int64_t lookIntervalNs = 20000;
// The longest wait for the program to fall asleep; past it the key goes anyway.
constexpr int64_t asleepTimeoutNs = 1000000000;

// Reads what the master side has, waiting up to `waitNs` for it; false if
// the terminal has been closed.
bool readOutput(int master, int64_t waitNs, FeederRecord& record) {
  pollfd fd{master, POLLIN, 0};
  timespec wait{static_cast<time_t>(waitNs / 1000000000), static_cast<long>(waitNs % 1000000000)};
  int ready = ::ppoll(&fd, 1, &wait, nullptr);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[65536];
  ssize_t got = ::read(master, buffer, sizeof buffer);
  if (got > 0) {
    record.output.append(buffer, static_cast<size_t>(got));
    record.chunks.push_back({monotonicNs(), record.output.size()});
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// True if the process's state in `statFd` (its /proc/<pid>/stat) reads S,
// interruptible sleep.
bool asleep(int statFd) {
  char stat[512];
  ssize_t got = ::pread(statFd, stat, sizeof stat - 1, 0);
  if (got <= 0) return false;
  stat[got] = '\0';
  // pid (command) state ...: the command may hold anything, so the state
  // comes after the last parenthesis.
  const char* close = std::strrchr(stat, ')');
  return close != nullptr && close[1] == ' ' && close[2] == 'S';
}

// Waits, reading the program's output meanwhile, until the program sleeps;
// false if that was not seen.
bool waitUntilAsleep(int master, int statFd, FeederRecord& record) {
  if (statFd < 0) return false;
  int64_t start = monotonicNs();
  int64_t nextLook = start + firstLookNs;
  for (;;) {
    int64_t now = monotonicNs();
    if (now >= nextLook) {
      if (asleep(statFd)) return true;
      if (now - start > asleepTimeoutNs) return false;
      nextLook = now + lookIntervalNs;
    }
    if (!readOutput(master, nextLook - now, record)) return false;
  }
}

}  // namespace

void feedKeys(int master, int readyFd, int programPid, const std::vector<ScriptedKey>& keys,
              FeederRecord& record) {
  std::string proc = "/proc/" + std::to_string(programPid) + "/stat";
  int statFd = ::open(proc.c_str(), O_RDONLY | O_CLOEXEC);
  // Short waits of tens of microseconds should not stretch to the default 50.
  ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
  std::string messages;
  bool over = false;
  uint64_t announced = 0;
  char buffer[256];

  for (;;) {
    if (over && record.output.size() >= announced) return;
    pollfd fds[2] = {{master, POLLIN, 0}, {readyFd, POLLIN, 0}};
    int ready = ::poll(fds, readyFd >= 0 ? 2 : 1, stallMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      record.error = std::string("poll: ") + std::strerror(errno);
      return;
    }
    if (ready == 0) {
      record.error = "nothing happened for " + std::to_string(stallMs / 1000) + " s after " +
                     std::to_string(record.keysSent) + " keys";
      return;
    }

    if (fds[0].revents != 0 && !readOutput(master, 0, record)) {
      record.error = "the terminal closed before the session was over";
      return;
    }

    if (readyFd >= 0 && fds[1].revents != 0) {
      ssize_t got = ::read(readyFd, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        readyFd = -1;  // the program's side is gone; what it sent is still to be read
        if (!over) {
          record.error = "the benchmark closed the ready pipe without ending the session";
          return;
        }
        continue;
      }
      messages.append(buffer, static_cast<size_t>(got));
      size_t used = 0;
      while (used < messages.size()) {
        if (messages[used] == readyForKey) {
          if (record.keysSent == keys.size()) {
            record.error = "the program asked for more keys than the script holds";
            return;
          }
          if (!waitUntilAsleep(master, statFd, record)) ++record.keysSentAwake;
          const std::string& bytes = keys[record.keysSent].bytes;
          if (!writeAll(master, bytes.data(), bytes.size())) {
            record.error = std::string("writing a key: ") + std::strerror(errno);
            return;
          }
          ++record.keysSent;
          ++used;
        } else if (messages[used] == sessionOver) {
          if (messages.size() - used < 9) break;
          announced = 0;
          for (int i = 0; i < 8; ++i) {
            announced |= static_cast<uint64_t>(static_cast<unsigned char>(messages[used + 1 + i])) << (8 * i);
          }
          over = true;
          used += 9;
        } else {
          record.error = "an unknown message on the ready pipe";
          return;
        }
      }
      messages.erase(0, used);
    }
  }
}

namespace {

struct RecordHeader {
  uint64_t keysSent;
  uint64_t keysSentAwake;
  uint64_t chunkCount;
  uint64_t outputSize;
  uint64_t errorSize;
};

}  // namespace

bool saveRecord(const FeederRecord& record, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  RecordHeader header{record.keysSent, record.keysSentAwake, record.chunks.size(), record.output.size(),
                      record.error.size()};
  bool ok = std::fwrite(&header, sizeof header, 1, file) == 1;
  if (ok && !record.chunks.empty()) {
    ok = std::fwrite(record.chunks.data(), sizeof(OutputChunk), record.chunks.size(), file) == record.chunks.size();
  }
  if (ok) ok = std::fwrite(record.output.data(), 1, record.output.size(), file) == record.output.size();
  if (ok) ok = std::fwrite(record.error.data(), 1, record.error.size(), file) == record.error.size();
  return std::fclose(file) == 0 && ok;
}

bool loadRecord(FeederRecord& record, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  RecordHeader header{};
  bool ok = std::fread(&header, sizeof header, 1, file) == 1;
  if (ok) {
    record.keysSent = header.keysSent;
    record.keysSentAwake = header.keysSentAwake;
    record.chunks.resize(header.chunkCount);
    record.output.resize(header.outputSize);
    record.error.resize(header.errorSize);
    if (header.chunkCount > 0) {
      ok = std::fread(record.chunks.data(), sizeof(OutputChunk), header.chunkCount, file) == header.chunkCount;
    }
  }
  if (ok) ok = std::fread(record.output.data(), 1, record.output.size(), file) == record.output.size();
  if (ok) ok = std::fread(record.error.data(), 1, record.error.size(), file) == record.error.size();
  std::fclose(file);
  return ok;
}

}  // namespace tabulith
