#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabulith {

// The floor's run beside Tabulith's, in a process of its own.
struct FloorSession {
  bool failed = false;
  std::string error;
  uint64_t totalBytes = 0;  // what it wrote to the terminal in all
};

// Runs the floor (floor_program.h) on the slave side `slave`, fed by the
// same feeder and key script as the program, and measured as
// MeasuredConsole measures the program: before each wait for a key it
// tells the feeder through `readyFd` (not counted), and key i's CPU in
// `cpuNs[i]` is the thread's CPU from the read() that returned key i to
// the one that returned key i + 1, less the two clock readings. So it is
// the answer's write() and the next key's read(), and nothing else. Reads
// `keyCount` keys; `cpuNs` must have room reserved for keyCount - 1.
void runFloorSession(int slave, int readyFd, uint32_t keyCount, std::vector<uint32_t>& cpuNs, FloorSession& session);

// The figures go from the floor's process to the benchmark through a file.
bool saveFloorSession(const FloorSession& session, const std::vector<uint32_t>& cpuNs, const std::string& path);
bool loadFloorSession(FloorSession& session, std::vector<uint32_t>& cpuNs, const std::string& path);

}  // namespace tabulith
