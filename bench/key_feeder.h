#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "key_script.h"

namespace tabulith {

// Messages from the program's side to the feeder on the ready pipe.
inline constexpr char readyForKey = 'k';  // the program waits for its next key
inline constexpr char sessionOver = 'E';  // followed by the total bytes sent, 8 bytes little-endian

// A read from the master side: when it returned and how many bytes had
// arrived in all by then.
struct OutputChunk {
  int64_t monotonicNs;
  uint64_t totalBytes;
};

// What the feeder did and saw.
struct FeederRecord {
  uint64_t keysSent = 0;
  uint64_t keysSentAwake = 0;  // sent without having seen the program asleep
  std::vector<OutputChunk> chunks;
  std::string output;  // every byte the program sent to the terminal
  std::string error;   // empty if all went well
};

// Runs in the feeder process: reads the master side all the time, so the
// program never blocks on a full terminal, and writes the next key's bytes
// each time a readyForKey has arrived on `readyFd` and the program's
// process `programPid` has then gone to sleep (its state in
// /proc/<pid>/stat is S: it has sent its output and waits in poll() for the
// key, as it would for a person typing). Returns once sessionOver has come
// and all the bytes it announces have been read, or on a failure (with
// `record.error` set).
void feedKeys(int master, int readyFd, int programPid, const std::vector<ScriptedKey>& keys,
              FeederRecord& record);

// The record goes from the feeder to the benchmark through a file.
bool saveRecord(const FeederRecord& record, const std::string& path);
bool loadRecord(FeederRecord& record, const std::string& path);

}  // namespace tabulith
