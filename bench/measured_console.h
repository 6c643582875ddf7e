#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/terminal_console.h"
#include "console/virtual_screen.h"
#include "counting_file.h"

namespace tabulith {

// Nanoseconds of CPU time used by the calling thread (user and system), and
// of the monotonic clock, which the feeder process reads as well.
int64_t threadCpuNs();
int64_t monotonicNs();
// What one reading of the thread CPU clock costs (it is a system call): the
// median of 101 readings.
int64_t threadClockCostNs();

// What the program did for one key: from the moment readKey handed it the
// key's first code to the moment it handed over the next key's first code.
// That covers the dispatch, the drawing into the screen model, the file
// calls, the one write() of the changed cells that readKey makes before it
// waits, and the read and decoding of the next key's bytes. The wait itself
// costs no CPU. The cost of the two clock readings that fall inside that
// span is measured at the start and taken off.
struct KeySample {
  uint32_t cpuNs;
  uint32_t bytesSent;         // to the terminal, by the write() before the next key
  uint32_t fullRedrawBytes;   // what this encoder repainting all 2000 cells would have sent instead
  uint32_t plainRedrawBytes;  // what a plain full redraw sends: a CUP per row and every cell's glyph
  uint16_t writeCalls;
  uint16_t fileReads;
  uint16_t fileWrites;
  uint16_t fileSizeQueries;
  uint16_t fileSyncs;
  uint16_t fileNameChecks;  // the look-up of the name before each write
};

// The real terminal console, watched from around it: every readKey that
// is going to wait for a new key press marks the end of the previous key
// and tells the feeder, through `readyFd`, that the next key may come. The
// harness's own work at that point (the full-redraw encoding, the sample
// bookkeeping, the pipe write) is timed and taken out of the key's CPU.
// Everything else goes straight to the TerminalConsole it holds.
class MeasuredConsole : public Console {
 public:
  // `cpuAtStart` is the thread CPU time when the program started, before
  // this console was made; `counts` the running totals of the target
  // file's calls. `samples` must have room reserved for every key and
  // `redrawBuffer` for a full redraw, so that the harness takes no heap
  // memory while the program runs.
  MeasuredConsole(int inFd, int outFd, int readyFd, int64_t cpuAtStart, const FileCallCounts& counts,
                  std::vector<KeySample>& samples, std::string& redrawBuffer);

  void moveCursor(int column, int row) override { terminal_.moveCursor(column, row); }
  void writeText(const Text& text) override { terminal_.writeText(text); }
  void writeChar(uint8_t ch) override { terminal_.writeChar(ch); }
  void writeNumber(int32_t value) override { terminal_.writeNumber(value); }
  void endLine() override { terminal_.endLine(); }
  void clearToLineEnd() override { terminal_.clearToLineEnd(); }
  uint8_t readKey() override;
  void finish() override { terminal_.finish(); }
  // Ends the last key when the program has returned.
  void stop();

  const VirtualScreen& screen() const { return terminal_.screen(); }
  uint64_t bytesWritten() const { return terminal_.bytesWritten(); }
  uint64_t writeCalls() const { return terminal_.writeCalls(); }

  // CPU from the start to the first key's first code: start-up, the first
  // frame and its write() included.
  int64_t startupCpuNs() const { return startupCpuNs_; }
  // The monotonic time at which the first frame was complete in the screen
  // model, just before it was encoded and sent.
  int64_t firstFrameReadyNs() const { return firstFrameReadyNs_; }
  // The screen as the first frame showed it, and the bytes of that frame.
  const VirtualScreen& firstFrame() const { return firstFrame_; }
  uint64_t firstFrameBytes() const { return firstFrameBytes_; }
  uint64_t firstFrameWrites() const { return firstFrameWrites_; }
  // CPU of the last key, the Esc that ends the program, with finish().
  int64_t lastKeyCpuNs() const { return lastKeyCpuNs_; }
  bool harnessFailed() const { return harnessFailed_; }
  // What one reading of the thread CPU clock costs (it is a system call).
  int64_t clockCostNs() const { return clockCostNs_; }

 private:
  // The program is about to send what changed and to wait for a key.
  void keyEnds();
  // readKey has handed over the first code of a new key. Never inlined, so
  // that a profiler can cut the session into keys here
  // (callgrind --dump-before=tabulith::MeasuredConsole::keyBegins*).
  [[gnu::noinline]] void keyBegins();
  void closeSample(int64_t now);

  TerminalConsole terminal_;
  int readyFd_;
  const FileCallCounts& counts_;
  std::vector<KeySample>& samples_;
  std::string& redrawBuffer_;
  bool secondCodeDue_ = false;
  bool inKey_ = false;
  bool harnessFailed_ = false;

  int64_t cpuAtStart_;
  int64_t clockCostNs_ = 0;
  int64_t keyStartCpu_ = 0;
  int64_t excludedCpu_ = 0;
  uint64_t bytesAtKeyStart_ = 0;
  uint64_t writeCallsAtKeyStart_ = 0;
  FileCallCounts countsAtKeyStart_;
  uint32_t pendingFullRedraw_ = 0;
  uint32_t pendingPlainRedraw_ = 0;

  int64_t startupCpuNs_ = 0;
  int64_t firstFrameReadyNs_ = 0;
  bool firstFrameTaken_ = false;
  VirtualScreen firstFrame_;
  uint64_t firstFrameBytes_ = 0;
  uint64_t firstFrameWrites_ = 0;
  int64_t lastKeyCpuNs_ = 0;
};

}  // namespace tabulith
