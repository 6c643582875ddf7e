#include "schema/game_file.h"

#include <cstring>
#include <string_view>

namespace tabulith {

Text readZString(TargetFile& target, int32_t offset) {
  // Most texts of a display lie in its window: taken from there, uncopied.
  uint8_t copy[textLimit];
  const uint8_t* bytes = target.windowBytes(offset, textLimit);
  if (bytes == nullptr) {
    target.readBytesAt(offset, copy, textLimit);
    bytes = copy;
  }
  const void* zero = std::memchr(bytes, 0, textLimit);
  const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : textLimit;
  return Text(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

}  // namespace tabulith
