/*
 * Builds the scripted key sessions as lists of strings, one string per key press. peerSessions
 * stretches short patterns to an exact key count, and browsingKeys filters a list by comparing it
 * with the same key strings. Those strings are filled during static initialisation, so neither
 * function may be called from another file's static initialiser.
 */
#include "peer_sessions.h"

#include <array>

#include "key_script.h"

namespace tabulith {

namespace {

const std::string down(keyBytes(Key::down));
const std::string up(keyBytes(Key::up));
const std::string right(keyBytes(Key::right));
const std::string left(keyBytes(Key::left));
const std::string pageDown(keyBytes(Key::pageDown));
const std::string pageUp(keyBytes(Key::pageUp));
const std::string home(keyBytes(Key::home));
const std::string end(keyBytes(Key::end));
const std::string enter(keyBytes(Key::enter));
const std::string escape(keyBytes(Key::escape));

// The length so far picks the next key, so the pattern wraps round and may be cut off in the
// middle. The pattern must not be empty, because its size is the divisor.
std::vector<std::string> repeated(const std::vector<std::string>& pattern, size_t count) {
  std::vector<std::string> keys;
  while (keys.size() < count) keys.push_back(pattern[keys.size() % pattern.size()]);
  return keys;
}

}  // namespace

std::vector<PeerSession> peerSessions() {
  // In each list in turn: down, paging both ways, to either end, then on to
  // the next list.
  const std::vector<std::string> mixedRound = {down, down, down, pageDown, up,       pageUp, end,
                                               up,   home, down, pageDown, pageDown, right};
  // The values after the keys are peerToo, floorGoal and rounds; rows that stop earlier take the
  // defaults. The mixed round has 13 keys, so 600 keys are 46 full rounds and two more Downs.
  return {
      {"Down x200, section list", {}, repeated({down}, 200)},
      {"PgDn/PgUp x100, section list", {}, repeated({pageDown, pageUp}, 100)},
      {"Down x200, record list", {right}, repeated({down}, 200)},
      {"Down x200, field list", {right, right}, repeated({down}, 200)},
      {"Enter, Esc on a field x6", {right, right}, repeated({enter, escape}, 12), false},
      {"mixed, 600 browsing keys", {}, repeated(mixedRound, 600), true, true, 5},
  };
}

// Whole strings are compared, so an element holding two keys at once would be dropped. Repeated
// keys are kept.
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
