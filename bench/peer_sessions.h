#pragma once

#include <string>
#include <vector>

namespace tabulith {

// A short session of keys as an xterm sends them, typed into Tabulith and,
// where the keys mean the same there, into a peer hex viewer: `setup` brings
// the program where the session starts and is not measured, `keys` are.
struct PeerSession {
  std::string name;
  std::vector<std::string> setup;
  std::vector<std::string> keys;
  bool peerToo = true;  // false for keys that only mean something in Tabulith
  // The session Tabulith's CPU per key is held to against the floor's.
  bool floorGoal = false;
  // How many times the session is run, each time on fresh processes, its
  // samples pooled: where a process's code and data happen to lie moves
  // its figures by up to 15 % from one start to the next.
  int rounds = 3;
};

// The sessions: Down x200 in each of the three lists, PgDn/PgUp x100 in the
// section list, Enter and Esc on a field x6 (Tabulith only), and a mixed
// session of 600 browsing keys over all three lists with every paging key
// (the one held to the floor, run five times).
std::vector<PeerSession> peerSessions();

// The browsing keys of a scripted session (arrows, paging, Home, End), in
// order: the part of the benchmark's own session a hex viewer can be given
// with the same meaning.
std::vector<std::string> browsingKeys(const std::vector<std::string>& keys);

}  // namespace tabulith
