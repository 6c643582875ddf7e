#include "measured_console.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "base/cp437.h"
#include "console/terminal_output.h"
#include "key_feeder.h"

namespace tabulith {

namespace {

int64_t clockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

template <typename T>
T narrow(uint64_t value) {
  return static_cast<T>(std::min<uint64_t>(value, std::numeric_limits<T>::max()));
}

}  // namespace

int64_t threadCpuNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }
int64_t monotonicNs() { return clockNs(CLOCK_MONOTONIC); }

int64_t threadClockCostNs() {
  std::array<int64_t, 101> costs{};
  for (int64_t& cost : costs) {
    int64_t first = threadCpuNs();
    cost = threadCpuNs() - first;
  }
  std::nth_element(costs.begin(), costs.begin() + costs.size() / 2, costs.end());
  return costs[costs.size() / 2];
}

MeasuredConsole::MeasuredConsole(int inFd, int outFd, int readyFd, int64_t cpuAtStart, const FileCallCounts& counts,
                                 std::vector<KeySample>& samples, std::string& redrawBuffer)
    : terminal_(inFd, outFd),
      readyFd_(readyFd),
      counts_(counts),
      samples_(samples),
      redrawBuffer_(redrawBuffer),
      cpuAtStart_(cpuAtStart),
      clockCostNs_(threadClockCostNs()) {}

uint8_t MeasuredConsole::readKey() {
  // The second code of a 0-and-scan-code pair is already decoded: this call
  // does not wait and belongs to the same key.
  if (secondCodeDue_) {
    secondCodeDue_ = false;
    return terminal_.readKey();
  }
  keyEnds();
  uint8_t code = terminal_.readKey();
  secondCodeDue_ = code == 0;
  keyBegins();
  return code;
}

void MeasuredConsole::keyEnds() {
  int64_t begin = threadCpuNs();
  if (!firstFrameTaken_) {
    firstFrameReadyNs_ = monotonicNs();
    firstFrame_ = screen();
  }
  // What a program that redraws everything would send now: every cell,
  // from an encoder that knows nothing of what the terminal shows.
  VirtualScreen whole = screen();
  whole.markAllTouched();
  // One profile for all of them, so that making it is no part of any key.
  static const TerminalProfile profile;
  TerminalOutput fresh(profile);
  redrawBuffer_.clear();
  fresh.render(whole, redrawBuffer_);
  pendingFullRedraw_ = narrow<uint32_t>(redrawBuffer_.size());
  // A program that redraws the whole screen for every key, with no erasing
  // tricks: each row from its first column, every cell as its glyph, then
  // the cursor.
  static const std::array<uint8_t, 256> glyphBytes = [] {
    std::array<uint8_t, 256> lengths{};
    std::string glyph;
    for (int code = 0; code < 256; ++code) {
      glyph.clear();
      appendCp437Glyph(glyph, static_cast<uint8_t>(code));
      lengths[static_cast<size_t>(code)] = static_cast<uint8_t>(glyph.size());
    }
    return lengths;
  }();
  uint32_t plain = 0;
  for (int row = 1; row <= VirtualScreen::rows; ++row) {
    plain += static_cast<uint32_t>(4 + (row >= 10 ? 2 : 1));  // ESC [ row H
    for (int column = 1; column <= VirtualScreen::columns; ++column) plain += glyphBytes[whole.cell(column, row)];
  }
  pendingPlainRedraw_ = plain + 8;  // the closing cursor position, ESC [ rr ; cc H at most

  const char ready = readyForKey;
  ssize_t sent;
  do {
    sent = ::write(readyFd_, &ready, 1);
  } while (sent < 0 && errno == EINTR);
  if (sent != 1) harnessFailed_ = true;
  excludedCpu_ += threadCpuNs() - begin;
}

void MeasuredConsole::closeSample(int64_t now) {
  KeySample sample{};
  int64_t cpu = now - keyStartCpu_ - excludedCpu_ - 2 * clockCostNs_;
  sample.cpuNs = narrow<uint32_t>(static_cast<uint64_t>(std::max<int64_t>(0, cpu)));
  sample.bytesSent = narrow<uint32_t>(bytesWritten() - bytesAtKeyStart_);
  sample.fullRedrawBytes = pendingFullRedraw_;
  sample.plainRedrawBytes = pendingPlainRedraw_;
  sample.writeCalls = narrow<uint16_t>(writeCalls() - writeCallsAtKeyStart_);
  sample.fileReads = narrow<uint16_t>(counts_.reads - countsAtKeyStart_.reads);
  sample.fileWrites = narrow<uint16_t>(counts_.writes - countsAtKeyStart_.writes);
  sample.fileSizeQueries = narrow<uint16_t>(counts_.sizeQueries - countsAtKeyStart_.sizeQueries);
  sample.fileSyncs = narrow<uint16_t>(counts_.syncs - countsAtKeyStart_.syncs);
  sample.fileNameChecks = narrow<uint16_t>(counts_.nameChecks - countsAtKeyStart_.nameChecks);
  if (samples_.size() == samples_.capacity()) {
    harnessFailed_ = true;  // more keys than the script holds
    return;
  }
  samples_.push_back(sample);
}

void MeasuredConsole::keyBegins() {
  int64_t now = threadCpuNs();
  if (inKey_) {
    closeSample(now);
  } else if (!firstFrameTaken_) {
    firstFrameTaken_ = true;
    startupCpuNs_ = now - cpuAtStart_ - excludedCpu_;
    firstFrameBytes_ = bytesWritten();
    firstFrameWrites_ = writeCalls();
  }
  inKey_ = true;
  bytesAtKeyStart_ = bytesWritten();
  writeCallsAtKeyStart_ = writeCalls();
  countsAtKeyStart_ = counts_;
  excludedCpu_ = 0;
  keyStartCpu_ = threadCpuNs();
}

void MeasuredConsole::stop() {
  if (inKey_) lastKeyCpuNs_ = threadCpuNs() - keyStartCpu_ - excludedCpu_;
  inKey_ = false;
}

}  // namespace tabulith
