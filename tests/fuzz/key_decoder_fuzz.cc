// Feeds arbitrary bytes to the key decoder, with timeouts in between, and
// checks what every caller of readKey relies on.
//
// Input: the bytes to feed, where 0xFF marks a timeout (the escape wait ran
// out) and 0xFF 0xFF stands for the byte 0xFF itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/key_decoder.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "key decoder: %s\n", what);
    std::abort();
  }
}

// The second codes a 0 may be followed by: Ctrl-@, Shift-Tab, the Alt
// letters and digits, F1 to F12 and the cursor and editing keys.
bool isScanCode(uint8_t code) {
  return code == 3 || code == 15 || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
         (code >= 44 && code <= 50) || (code >= 59 && code <= 68) || code == 71 || code == 72 || code == 73 ||
         code == 75 || code == 77 || (code >= 79 && code <= 83) || (code >= 120 && code <= 129) || code == 133 ||
         code == 134;
}

// Takes out what one step decoded; returns how many codes that was. One
// step gives at most one key, or two when the first is an Esc that the step
// showed to be alone (ESC ESC and then something other than [ or O).
int drain(tabulith::KeyDecoder& decoder, int expectOnly = -1) {
  int count = 0;
  int keys = 0;
  int firstKey = -1;
  while (decoder.hasKey()) {
    uint8_t code = decoder.nextKey();
    ++count;
    ++keys;
    if (firstKey < 0) firstKey = code;
    if (expectOnly >= 0) check(count == 1 && code == expectOnly, "a printable character changed");
    if (code == 0) {
      check(decoder.hasKey(), "a 0 without its second code");
      check(isScanCode(decoder.nextKey()), "a 0 followed by something that is no scan code");
      ++count;
    }
  }
  check(keys <= 2, "more than two keys from one step");
  check(keys < 2 || firstKey == 27, "two keys from one step, the first not an Esc");
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tabulith::KeyDecoder decoder;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && !(i + 1 < size && data[i + 1] == 0xFF)) {
      decoder.timeout();
      check(!decoder.incomplete(), "still incomplete after a timeout");
      drain(decoder);
      continue;
    }
    if (data[i] == 0xFF) ++i;
    uint8_t byte = data[i];
    // A printable character typed with nothing pending is itself.
    bool plain = !decoder.incomplete() && byte >= 0x20 && byte < 0x7F;
    decoder.feed(byte);
    if (plain) check(!decoder.incomplete(), "a printable character left the decoder waiting");
    drain(decoder, plain ? byte : -1);
  }
  // Whatever came before, after the wait the next key is decoded afresh.
  decoder.timeout();
  drain(decoder);
  decoder.feed('x');
  check(drain(decoder, 'x') == 1, "no key after the wait");
  return 0;
}
