#pragma once

#include <cstdint>
#include <string_view>

namespace tabulith {

// The name of a field type as the command line prints it: "SingleByte",
// "DoubleByte", ..., "Prerequisites"; the empty text for codes outside 1 to 10.
std::string_view fieldTypeName(int32_t type);

}  // namespace tabulith
