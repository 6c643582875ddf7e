#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "key_script.h"

namespace tabulith {

// The figures of one run of the real tabulith executable on a fresh
// pseudo-terminal.
struct ExecutableRun {
  bool ran = false;
  std::string error;
  size_t keys = 0;
  // From just before fork() to the read on the master side that completed
  // the first frame (every cell sent, cursor parked at row 25 column 1).
  double firstFrameMs = 0;
  // The process's own peak resident set after exec (VmHWM of its
  // /proc/<pid>/status, read just before the last key), and its resident
  // set at that moment (VmRSS), in KiB.
  long peakResidentKiB = 0;
  long residentKiB = 0;
  // User and system CPU of the whole process (wait4), start-up included.
  double cpuMs = 0;
  int exitStatus = -1;
};

// Runs `binary` in `directory` (which holds a DUNE2.EXE) with the slave
// side as its standard input and output, and types `keys` into it, the
// last of which must end it. The keys are paced by the program's output:
// each is sent once the output for the one before has come and gone quiet,
// so a lone Esc is never taken for the start of a sequence.
ExecutableRun runExecutable(const std::string& binary, const std::string& directory,
                            const std::vector<ScriptedKey>& keys);

}  // namespace tabulith
