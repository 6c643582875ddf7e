/*
 * Plays the floor against the feeder and hands its figures to another process. Each turn of the
 * key loop asks for a key, answers and reads it; from the second key on, it also stores one CPU
 * sample. Saving writes a fixed header, the samples and the error text, and loading must read them
 * in that same order and struct layout.
 */
#include "floor_session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "floor_program.h"
#include "key_feeder.h"
#include "measured_console.h"

namespace tabulith {

void runFloorSession(int slave, int readyFd, uint32_t keyCount, std::vector<uint32_t>& cpuNs, FloorSession& session) {
  termios saved{};
  if (!makeRaw(slave, saved)) {
    session.failed = true;
    session.error = "the floor's terminal is no terminal";
    return;
  }
  const int64_t clockCost = threadClockCostNs();
  int64_t keyStart = 0;
  for (uint32_t key = 0; key < keyCount; ++key) {
    // As MeasuredConsole::keyEnds: the feeder is told, out of the count.
    const int64_t begin = threadCpuNs();
    const char ready = readyForKey;
    ssize_t told;
    do {
      told = ::write(readyFd, &ready, 1);
    } while (told < 0 && errno == EINTR);
    const int64_t excluded = threadCpuNs() - begin;
    if (told != 1 || !answerAndReadKey(slave, slave)) {
      session.failed = true;
      session.error = "the floor lost its terminal or the feeder before key " + std::to_string(key);
      break;
    }
    session.totalBytes += floorAnswer.size();
    const int64_t now = threadCpuNs();
    // Key 0 has no earlier read to count from, so it only sets keyStart: with keyCount 3, keys 1
    // and 2 give cpuNs[0] and cpuNs[1].
    if (key > 0) {
      // The subtraction can overshoot a short interval; a negative result would wrap to a huge
      // unsigned sample.
      const int64_t cpu = std::max<int64_t>(0, now - keyStart - excluded - 2 * clockCost);
      cpuNs.push_back(static_cast<uint32_t>(std::min<int64_t>(cpu, std::numeric_limits<uint32_t>::max())));
    }
    // Read last, so that storing the sample stays out of the next key's time.
    keyStart = threadCpuNs();
  }
  ::tcsetattr(slave, TCSADRAIN, &saved);
}

namespace {

struct FloorHeader {
  uint64_t failed;
  uint64_t totalBytes;
  uint64_t sampleCount;
  uint64_t errorSize;
};

}  // namespace

bool saveFloorSession(const FloorSession& session, const std::vector<uint32_t>& cpuNs, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  FloorHeader header{session.failed ? 1u : 0u, session.totalBytes, cpuNs.size(), session.error.size()};
  bool ok = std::fwrite(&header, sizeof header, 1, file) == 1;
  if (ok && !cpuNs.empty()) ok = std::fwrite(cpuNs.data(), sizeof(uint32_t), cpuNs.size(), file) == cpuNs.size();
  if (ok) ok = std::fwrite(session.error.data(), 1, session.error.size(), file) == session.error.size();
  // fclose comes first so the file is closed even after a failed write; a failed flush also makes
  // the result false.
  return std::fclose(file) == 0 && ok;
}

bool loadFloorSession(FloorSession& session, std::vector<uint32_t>& cpuNs, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  FloorHeader header{};
  bool ok = std::fread(&header, sizeof header, 1, file) == 1;
  if (ok) {
    session.failed = header.failed != 0;
    session.totalBytes = header.totalBytes;
    // Sized before the reads, which fill them in place; after a false return they may hold partial
    // data.
    cpuNs.resize(static_cast<size_t>(header.sampleCount));
    session.error.resize(static_cast<size_t>(header.errorSize));
    if (!cpuNs.empty()) ok = std::fread(cpuNs.data(), sizeof(uint32_t), cpuNs.size(), file) == cpuNs.size();
  }
  if (ok) ok = std::fread(session.error.data(), 1, session.error.size(), file) == session.error.size();
  std::fclose(file);
  return ok;
}

}  // namespace tabulith
