#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "executable_run.h"
#include "image_comparison.h"
#include "key_script.h"
#include "measured_console.h"
#include "measured_session.h"

namespace tabulith {

// The goals the figures are held against.
inline constexpr double goalMedianCpuUs = 50;
inline constexpr double goalKindMedianCpuUs = 40;
inline constexpr double goalReadsPerDisplay = 3;
inline constexpr double goalCallsPerChange = 2;
inline constexpr double goalRedrawShare = 0.10;
inline constexpr double goalFirstFrameMs = 5;
inline constexpr double goalPeakMemoryKiB = 4096;

// Everything one benchmark run found, for the report.
struct BenchResults {
  BenchResults(const MeasuredSession& session_, const std::vector<KeySample>& samples_,
               const std::vector<ScriptedKey>& keys_)
      : session(session_), samples(samples_), keys(keys_) {}

  const MeasuredSession& session;
  const std::vector<KeySample>& samples;  // sample i belongs to keys[i]
  const std::vector<ScriptedKey>& keys;
  std::string fileSystem;  // where the demo DUNE2.EXE was
  size_t imageSize = 0;
  uint64_t keysSentAwake = 0;       // keys the feeder sent without seeing the program asleep
  int64_t firstFrameArrivedNs = 0;  // monotonic time the master side had the whole first frame
  bool firstFrameWhole = false;     // the first frame's bytes alone show the whole initial screen
  bool finalScreenMatches = false;  // all bytes replayed show the program's last screen
  ImageComparison image;
  bool executableWanted = false;
  ExecutableRun executable;
  // The floor's CPU on the same keys, sample i beside samples[i]; null
  // when it was not run.
  const std::vector<uint32_t>* floorCpuNs = nullptr;
  int measuredCpu = -1;  // the CPU the program and the floor ran on, -1 for any
};

// Prints the figures, the checks and one PASS or FAIL line per goal.
void printReport(const BenchResults& results);

// Writes every key's sample to `path`, a tab-separated line each under a
// header line; false (errno set) if the file cannot be written.
bool writeSamples(const BenchResults& results, const std::string& path);

}  // namespace tabulith
