/*
 * Brackets one in-process run of runProgram with clock, memory and heap readings and gathers the
 * results in the caller's MeasuredSession. The order matters: baselines come before the console
 * exists, the end readings follow stop(), and the console's own figures are copied last. The file
 * opener and the console share session.files, so the session must outlive both.
 */
#include "measured_session.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <iostream>

#include "app/main_program.h"
#include "heap_counter.h"
#include "proc_status.h"
#include "target/posix_file.h"

namespace tabulith {

void runMeasuredSession(int slave, int readyFd, int directoryFd, std::vector<KeySample>& samples,
                        std::string& redrawBuffer, MeasuredSession& session) {
  PosixFileOpener posix(directoryFd);
  CountingFileOpener opener(posix, session.files);

  session.residentBeforeKiB = procStatusKiB(::getpid(), "VmRSS");
  // The peak is reset here so that heapPeak covers the run alone; allocations is a running total,
  // so its starting value is subtracted afterwards.
  resetHeapPeak();
  session.heapBefore = heapCounters().liveBytes;
  uint64_t allocationsBefore = heapCounters().allocations;

  session.startNs = monotonicNs();
  int64_t cpuAtStart = threadCpuNs();
  std::string why = TerminalConsole::whyUnusable(slave, slave);
  // An unusable terminal ends the session before runProgram is called, leaving status untouched.
  if (!why.empty()) {
    session.error = why;
    session.harnessFailed = true;
    return;
  }
  MeasuredConsole console(slave, slave, readyFd, cpuAtStart, session.files, samples, redrawBuffer);
  session.status = runProgram(console, opener, std::cerr);
  // Closes the last key, so it must come before lastKeyCpuNs() is read.
  console.stop();
  session.endNs = monotonicNs();

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  session.maxResidentKiB = usage.ru_maxrss;
  session.peakResidentKiB = procStatusKiB(::getpid(), "VmHWM");
  session.heapPeak = heapCounters().peakBytes;
  session.allocations = heapCounters().allocations - allocationsBefore;
  struct mallinfo2 info = mallinfo2();
  session.mallocObtained = info.arena + info.hblkhd;
  session.mallocInUse = info.uordblks + info.hblkhd;

  session.firstFrameReadyNs = console.firstFrameReadyNs();
  session.startupCpuNs = console.startupCpuNs();
  session.lastKeyCpuNs = console.lastKeyCpuNs();
  session.clockCostNs = console.clockCostNs();
  session.firstFrameBytes = console.firstFrameBytes();
  session.firstFrameWrites = console.firstFrameWrites();
  session.firstFrame = console.firstFrame();
  session.finalScreen = console.screen();
  session.totalBytes = console.bytesWritten();
  session.totalWriteCalls = console.writeCalls();
  session.harnessFailed = console.harnessFailed();
}

}  // namespace tabulith
