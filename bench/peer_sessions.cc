#include "peer_sessions.h"

#include <array>

namespace tabulith {

namespace {

const std::string down = "\x1b[B";
const std::string up = "\x1b[A";
const std::string right = "\x1b[C";
const std::string left = "\x1b[D";
const std::string pageDown = "\x1b[6~";
const std::string pageUp = "\x1b[5~";
const std::string home = "\x1b[H";
const std::string end = "\x1b[F";
const std::string enter = "\r";
const std::string escape = "\x1b";

std::vector<std::string> repeated(const std::vector<std::string>& pattern, size_t count) {
  std::vector<std::string> keys;
  while (keys.size() < count) keys.push_back(pattern[keys.size() % pattern.size()]);
  return keys;
}

}  // namespace

std::vector<PeerSession> peerSessions() {
  // In each list in turn: down, paging both ways, to either end, then on to
  // the next list.
  const std::vector<std::string> mixedRound = {down, down, down, pageDown, up, pageUp, end, up,
                                               home, down, pageDown, pageDown, right};
  return {
      {"Down x200, section list", {}, repeated({down}, 200)},
      {"PgDn/PgUp x100, section list", {}, repeated({pageDown, pageUp}, 100)},
      {"Down x200, record list", {right}, repeated({down}, 200)},
      {"Down x200, field list", {right, right}, repeated({down}, 200)},
      {"Enter, Esc on a field x6", {right, right}, repeated({enter, escape}, 12), false},
      {"mixed, 600 browsing keys", {}, repeated(mixedRound, 600)},
  };
}

std::vector<std::string> browsingKeys(const std::vector<std::string>& keys) {
  static const std::array<std::string, 8> browsing = {down, up, right, left, pageDown, pageUp, home, end};
  std::vector<std::string> kept;
  for (const std::string& key : keys) {
    for (const std::string& candidate : browsing) {
      if (key == candidate) {
        kept.push_back(key);
        break;
      }
    }
  }
  return kept;
}

}  // namespace tabulith
