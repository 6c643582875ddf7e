/*
 * Words a count for messages by adding a plain s, so 0 gives "0 changes".
 */
#include "base/message.h"

namespace tabulith {

std::string plural(size_t count, std::string_view noun) {
  std::string word(noun);
  if (count != 1) word += 's';
  return word;
}

std::string counted(size_t count, std::string_view noun) { return std::to_string(count) + ' ' + plural(count, noun); }

}  // namespace tabulith
