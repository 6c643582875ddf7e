/*
 * Holds the fixed names of several choice lists, plus the texts for no choice, no flags and an
 * invalid type. A name has no number beside it but its position, so the order of an array matters
 * as much as its spelling.
 */
#pragma once

#include <array>

#include "base/text.h"

namespace tabulith {

inline constexpr std::array<Text, 6> houseNames = {"Harkonnen", "Atreides",  "Ordos",
                                                   "Fremen",    "Sardaukar", "Mercenary"};
inline constexpr std::array<Text, 6> movementTypeNames = {"Foot",    "Tracked", "Harvester",
                                                          "Wheeled", "Flying",  "Slither"};
inline constexpr std::array<Text, 7> buildGridNames = {"1x1", "2x1", "1x2", "2x2", "2x3", "3x2", "3x3"};
// By the rule for shortened names, "De" starts both Deploy and Destruct and is ambiguous, while
// "Dep" fits one.
inline constexpr std::array<Text, 14> sidebarCommandNames = {"Attack",  "Move",   "Retreat", "Guard",   "Area Guard",
                                                             "Harvest", "Return", "Stop",    "Ambush",  "Sabotage",
                                                             "Die",     "Hunt",   "Deploy",  "Destruct"};

inline constexpr Text invalidTypeText = "<Invalid type>";
inline constexpr Text noneText = "None";
inline constexpr Text noFlagsText = "(none)";

}  // namespace tabulith
