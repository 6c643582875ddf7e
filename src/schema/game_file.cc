#include "schema/game_file.h"

namespace tabulith {

Text readZString(TargetFile& target, int32_t offset) {
  uint8_t bytes[textLimit];
  target.readBytesAt(offset, bytes, textLimit);
  Text text;
  for (uint8_t byte : bytes) {
    if (byte == 0) break;
    text.append(byte);
  }
  return text;
}

}  // namespace tabulith
