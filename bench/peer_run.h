#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Runs `argv` in `directory` on a fresh 80x25 pseudo-terminal (TERM=xterm,
// LANG=C.UTF-8) and types each of `keys` once the program has gone to sleep
// again after the one before: its process is in state S, its output has
// been read to the end, and it has run since the key was written (or has
// stayed asleep through a short grace time, for a key that wakes nothing).
// The CPU of a key is the growth of the scheduler's runtime of the process
// (/proc/<pid>/schedstat) from just before the key to that moment, so both
// programs are measured the same way from outside. The program is killed
// after the last key.
PeerRun runOnPseudoTerminal(const std::vector<std::string>& argv, const std::string& directory,
                            const std::vector<std::string>& keys);

}  // namespace tabulith
