#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulith {

inline constexpr std::string_view programName = "tabulith";
// Every message of the program on standard error starts so.
inline constexpr std::string_view messagePrefix = "tabulith: ";

// `noun` as many of it as `count` says: "change", "changes".
std::string plural(size_t count, std::string_view noun);
// The count with its noun: "1 change", "3 changes".
std::string counted(size_t count, std::string_view noun);

}  // namespace tabulith
