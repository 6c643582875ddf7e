#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/virtual_screen.h"
#include "counting_file.h"
#include "measured_console.h"

namespace tabulith {

// Everything measured in the benchmark process around one run of the program.
struct MeasuredSession {
  int status = -1;  // what runProgram returned
  bool harnessFailed = false;
  std::string error;

  int64_t startNs = 0;  // monotonic, just before the console was made
  int64_t endNs = 0;
  int64_t firstFrameReadyNs = 0;
  int64_t startupCpuNs = 0;
  int64_t lastKeyCpuNs = 0;
  int64_t clockCostNs = 0;
  uint64_t firstFrameBytes = 0;
  uint64_t firstFrameWrites = 0;
  uint64_t totalBytes = 0;
  uint64_t totalWriteCalls = 0;
  VirtualScreen firstFrame;
  VirtualScreen finalScreen;
  FileCallCounts files;

  // The benchmark process from its start to the session's end, in KiB:
  long maxResidentKiB = 0;     // getrusage ru_maxrss
  long peakResidentKiB = 0;    // VmHWM of /proc/self/status
  long residentBeforeKiB = 0;  // VmRSS just before the program started
  size_t heapBefore = 0;       // live operator new bytes just before the program started
  size_t heapPeak = 0;         // their high-water mark while it ran
  uint64_t allocations = 0;
  size_t mallocObtained = 0;  // mallinfo2: arena and mmapped blocks
  size_t mallocInUse = 0;     // mallinfo2: blocks in use and mmapped blocks
};

// Runs the program in this process on the slave side `slave`, exactly as
// main() does (runProgram on a TerminalConsole and a PosixFileOpener on
// `directoryFd`), with the console watched by a MeasuredConsole and the file
// opener wrapped for counting. `samples` and `redrawBuffer` must have their
// room reserved.
void runMeasuredSession(int slave, int readyFd, int directoryFd, std::vector<KeySample>& samples,
                        std::string& redrawBuffer, MeasuredSession& session);

}  // namespace tabulith
