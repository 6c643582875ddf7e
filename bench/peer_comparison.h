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

// One session's runs: Tabulith's, and the peer's where the session has one.
struct PeerSessionResult {
  PeerSession session;
  PeerRun tabulith;
  PeerRun peer;
  bool peerRan = false;
};

struct PeerComparison {
  bool peerInstalled = false;
  std::string error;  // why nothing could be run, else empty
  std::vector<PeerSessionResult> sessions;
};

// Runs every session of peerSessions(), and the browsing keys of the
// benchmark's own session (`ownSession`), on the tabulith executable
// `binary` and on the peer, each on a fresh demo DUNE2.EXE in `directory`.
PeerComparison comparePeers(const std::string& binary, const std::string& directory,
                            const std::vector<std::string>& ownSession);

// The table of CPU and bytes per key side by side, with the ratios.
void printPeerComparison(const PeerComparison& comparison);

}  // namespace tabulith
