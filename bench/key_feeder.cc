#include "key_feeder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
// The most programs fed at once.
constexpr size_t maxTargets = 4;

// The feeder's view of one program.
struct Fed {
  int statFd = -1;
  int master = -1;   // -1 once the program's side of the terminal is closed
  int readyFd = -1;  // -1 once the program's side has closed it
  std::string messages;
  uint64_t asked = 0;  // the readyForKey messages so far: key `asked - 1` is asked for
  bool over = false;
  uint64_t announced = 0;
};

// Reads what the master sides have, waiting up to `waitNs` for the first
// byte. A terminal whose program's side is closed is read no more.
void readOutputs(std::vector<Fed>& fed, int64_t waitNs, std::vector<FeederRecord>& records) {
  pollfd fds[maxTargets];
  for (size_t t = 0; t < fed.size(); ++t) fds[t] = {fed[t].master, POLLIN, 0};  // a negative fd is left out
  timespec wait{static_cast<time_t>(waitNs / 1000000000), static_cast<long>(waitNs % 1000000000)};
  if (::ppoll(fds, fed.size(), &wait, nullptr) <= 0) return;
  for (size_t t = 0; t < fed.size(); ++t) {
    if (fds[t].revents == 0) continue;
    char buffer[65536];
    ssize_t got = ::read(fds[t].fd, buffer, sizeof buffer);
    if (got > 0) {
      FeederRecord& record = records[t];
      record.output.append(buffer, static_cast<size_t>(got));
      record.chunks.push_back({monotonicNs(), record.output.size()});
    } else if (!(got < 0 && (errno == EINTR || errno == EAGAIN))) {
      fed[t].master = -1;
    }
  }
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

// Waits, reading the programs' output meanwhile, until every program with
// keys still to come sleeps; false if that was not seen.
bool waitUntilAsleep(std::vector<Fed>& fed, size_t keyCount, std::vector<FeederRecord>& records) {
  int64_t start = monotonicNs();
  int64_t nextLook = start + firstLookNs;
  for (;;) {
    int64_t now = monotonicNs();
    if (now >= nextLook) {
      bool all = true;
      for (size_t t = 0; t < fed.size() && all; ++t) {
        if (records[t].keysSent < keyCount) all = fed[t].statFd >= 0 && asleep(fed[t].statFd);
      }
      if (all) return true;
      if (now - start > asleepTimeoutNs) return false;
      nextLook = now + lookIntervalNs;
    }
    readOutputs(fed, nextLook - now, records);
  }
}

// Takes in the messages that have come from `program`; false, with the
// record's error set, on one the feeder does not know or a key too many.
bool takeMessages(Fed& program, size_t keyCount, FeederRecord& record) {
  size_t used = 0;
  std::string& messages = program.messages;
  while (used < messages.size()) {
    if (messages[used] == readyForKey) {
      if (program.asked == keyCount) {
        record.error = "the program asked for more keys than the script holds";
        return false;
      }
      ++program.asked;
      ++used;
    } else if (messages[used] == sessionOver) {
      if (messages.size() - used < 9) break;
      program.announced = 0;
      for (int i = 0; i < 8; ++i) {
        program.announced |= static_cast<uint64_t>(static_cast<unsigned char>(messages[used + 1 + i])) << (8 * i);
      }
      program.over = true;
      used += 9;
    } else {
      record.error = "an unknown message on the ready pipe";
      return false;
    }
  }
  messages.erase(0, used);
  return true;
}

}  // namespace

void feedKeys(const std::vector<FeedTarget>& targets, const std::vector<ScriptedKey>& keys,
              std::vector<FeederRecord>& records) {
  records.assign(targets.size(), FeederRecord{});
  std::vector<Fed> fed;
  for (const FeedTarget& target : targets) {
    Fed program;
    program.master = target.master;
    program.readyFd = target.readyFd;
    std::string proc = "/proc/" + std::to_string(target.pid) + "/stat";
    program.statFd = ::open(proc.c_str(), O_RDONLY | O_CLOEXEC);
    fed.push_back(std::move(program));
  }
  const size_t n = fed.size();
  if (n == 0 || n > maxTargets) {
    if (n > 0) records[0].error = "the feeder takes one to four programs";
    return;
  }
  // Short waits of tens of microseconds should not stretch to the default 50.
  ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
  // The next key to type: key turn / n into program turn % n.
  size_t turn = 0;

  for (;;) {
    bool done = true;
    for (size_t t = 0; t < n; ++t) done = done && fed[t].over && records[t].output.size() >= fed[t].announced;
    if (done) return;

    pollfd fds[2 * maxTargets];
    for (size_t t = 0; t < n; ++t) {
      fds[t] = {fed[t].master, POLLIN, 0};  // a negative fd is left out
      fds[n + t] = {fed[t].readyFd, POLLIN, 0};
    }
    int ready = ::poll(fds, 2 * n, stallMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      records[0].error = std::string("poll: ") + std::strerror(errno);
      return;
    }
    if (ready == 0) {
      records[0].error =
          "nothing happened for " + std::to_string(stallMs / 1000) + " s after " + std::to_string(turn) + " keys typed";
      return;
    }
    readOutputs(fed, 0, records);
    for (size_t t = 0; t < n; ++t) {
      if (fed[t].master < 0 && !fed[t].over && fds[n + t].revents == 0) {
        records[t].error = "the terminal closed before the session was over";
        return;
      }
    }
    for (size_t t = 0; t < n; ++t) {
      if (fds[n + t].revents == 0) continue;
      char buffer[256];
      ssize_t got = ::read(fed[t].readyFd, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        fed[t].readyFd = -1;  // the program's side is gone; what it sent is still to be read
        if (!fed[t].over) {
          records[t].error = "the program closed the ready pipe without ending the session";
          return;
        }
        continue;
      }
      fed[t].messages.append(buffer, static_cast<size_t>(got));
      if (!takeMessages(fed[t], keys.size(), records[t])) return;
    }

    // As many turns as the programs allow.
    while (turn < n * keys.size()) {
      const size_t t = turn % n;
      const size_t key = turn / n;
      if (fed[t].asked <= key) break;  // it has not asked for this key yet
      bool othersWaiting = true;
      for (size_t u = 0; u < n; ++u) {
        if (u != t && records[u].keysSent < keys.size())
          othersWaiting = othersWaiting && fed[u].asked > records[u].keysSent;
      }
      if (!othersWaiting) break;
      if (!waitUntilAsleep(fed, keys.size(), records)) ++records[t].keysSentAwake;
      const std::string& bytes = keys[key].bytes;
      if (fed[t].master < 0 || !writeAll(fed[t].master, bytes.data(), bytes.size())) {
        records[t].error = std::string("writing a key: ") + std::strerror(errno);
        return;
      }
      ++records[t].keysSent;
      ++turn;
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
    record.chunks.resize(static_cast<size_t>(header.chunkCount));
    record.output.resize(static_cast<size_t>(header.outputSize));
    record.error.resize(static_cast<size_t>(header.errorSize));
    if (header.chunkCount > 0) {
      ok = std::fread(record.chunks.data(), sizeof(OutputChunk), record.chunks.size(), file) == header.chunkCount;
    }
  }
  if (ok) ok = std::fread(record.output.data(), 1, record.output.size(), file) == record.output.size();
  if (ok) ok = std::fread(record.error.data(), 1, record.error.size(), file) == record.error.size();
  std::fclose(file);
  return ok;
}

}  // namespace tabulith
