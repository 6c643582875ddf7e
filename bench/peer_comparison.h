#pragma once

#include <string>
#include <vector>

#include "peer_run.h"
#include "peer_sessions.h"

namespace tabulith {

// The peer hex viewer the sessions are also run on, when it is installed.
inline constexpr const char* peerProgram = "hexedit";
// Tabulith's CPU per key, at most this share of the peer's on the same keys.
inline constexpr double goalPeerCpuRatio = 0.20;
// Tabulith's CPU per key on the mixed browsing session, at most this
// multiple of the floor's (floor_program.h) on the same keys.
inline constexpr double goalFloorCpuRatio = 1.5;

// One session's runs: the floor's, Tabulith's, and the peer's where the
// session has one, one after the other.
struct PeerSessionResult {
  PeerSession session;
  PeerRun floor;
  PeerRun tabulith;
  PeerRun peer;
  bool peerRan = false;
};

struct PeerComparison {
  bool peerInstalled = false;
  int measuredCpu = -1;
  std::string error;  // why the sessions stopped before the last, else empty
  std::vector<PeerSessionResult> sessions;
};

// Runs every session of peerSessions(), and the browsing keys of the
// benchmark's own session (`ownSession`), on the floor's executable
// `floorBinary`, on the tabulith executable `binary` and on the peer, each
// on a fresh demo DUNE2.EXE in `directory`, on the measured CPU of
// `pinning` (runSideBySide).
PeerComparison comparePeers(const std::string& binary, const std::string& floorBinary, const std::string& directory,
                            const std::vector<std::string>& ownSession, const CpuPinning& pinning);

// The tables of CPU and bytes per key side by side, with the ratios to the
// peer and to the floor.
void printPeerComparison(const PeerComparison& comparison);

}  // namespace tabulith
