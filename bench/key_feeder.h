#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "key_script.h"

namespace tabulith {

// Messages from the program's side to the feeder on the ready pipe.
inline constexpr char readyForKey = 'k';  // the program is about to wait for its next key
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

// A program the feeder types into: the master side of its terminal, the
// read end of its ready pipe, and its process.
struct FeedTarget {
  int master = -1;
  int readyFd = -1;
  int pid = 0;
};

// Runs in the feeder process: types every key of `keys` into each of
// `targets` in turn, key by key (key i into the first, then into the
// second, ...), and reads their master sides all the time, so no program
// ever blocks on a full terminal. A key goes to a program once a
// readyForKey from it has asked for that key and every program that still
// has keys to come has gone to sleep (its state in /proc/<pid>/stat is S:
// it has sent its output and waits in poll() or read() for a key, as it
// would for a person typing). So no two of them run at the same time, and
// each key is measured on all of them within a fraction of a second.
// Returns once every program has sent sessionOver and all the bytes it
// announces have been read, or on a failure (with the `error` of a record
// set). `records[t]` is what was typed into and seen from `targets[t]`.
void feedKeys(const std::vector<FeedTarget>& targets, const std::vector<ScriptedKey>& keys,
              std::vector<FeederRecord>& records);

// The record goes from the feeder to the benchmark through a file.
bool saveRecord(const FeederRecord& record, const std::string& path);
bool loadRecord(FeederRecord& record, const std::string& path);

}  // namespace tabulith
