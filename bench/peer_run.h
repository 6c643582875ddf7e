#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu_pinning.h"

namespace tabulith {

// One key typed into a program on its own pseudo-terminal: the CPU time the
// program's process spent on it and the bytes it sent back.
struct PeerKeySample {
  int64_t cpuNs = 0;
  size_t bytes = 0;
};

// A run of one program, Tabulith or a peer, on a list of keys.
struct PeerRun {
  bool ran = false;
  std::string error;
  std::vector<PeerKeySample> samples;  // one per key, in order
  size_t startupBytes = 0;             // what the program sent before the first key
};

// One program to run: its arguments (argv[0] looked up in PATH) and the
// directory it runs in.
struct PeerProgram {
  std::vector<std::string> argv;
  std::string directory;
};

// Runs every program of `programs` on a fresh 80x25 pseudo-terminal of its
// own (TERM=xterm, LANG=C.UTF-8), all at once, and types each of `keys`
// into each of them in turn (key i first into program i modulo their
// number, then on in order): a key goes to a program once it has gone to
// sleep again after the one before (its process is in state S, its output
// has been read to the end, and it has run since the key was written, or
// has stayed asleep through a short grace time, for a key that wakes
// nothing). So no two of them ever run at the same time, and each key is
// measured on all of them within a fraction of a second: the drift of the
// machine's speed touches them alike. The CPU of a key is the growth of
// the scheduler's runtime of the process (/proc/<pid>/schedstat) from just
// before the key to that moment, the same for every program, measured from
// outside. The programs run on the measured CPU of `pinning`, the caller
// should be off it. A program that fails to start or to settle gets a run
// with an error and is typed nothing more. Every program is killed after
// the last key. One run a program, in order.
std::vector<PeerRun> runSideBySide(const std::vector<PeerProgram>& programs, const std::vector<std::string>& keys,
                                   const CpuPinning& pinning);

}  // namespace tabulith
