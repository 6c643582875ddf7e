#pragma once

#include "demo_target.h"

namespace tabulith {

// The demo file with the values a command must give back in full although
// no list shows them plainly, each set by hand:
//   names    structures 11 and 12 both "Spice Press", structure 5 named "7",
//            structure 6 "none", structure 13 "Watch, Dome" (a comma),
//            structure 3 "'Keep" (an apostrophe first), structure 4
//            "-1+2"; units 4 "=1+41", 5 "3", 6 "none", 7 "Storm, Lancer",
//            8 "@SUM(A1)", 9 "007", 10 "Jan 2", 11 "TRUE", 12 "-x" and
//            structure 7 "-f" (an option's look); structure 14 with no name
//            reference at all
//   choices  units 0 movement type 9, units 1 sidebar command #1 20,
//            structures 0 foundation size 7, units 2 weapon type 30
//   bits     units 1 owner c7 (bits 6 and 7 without a house), units 2
//            prerequisites bits 19 and 31 (no structure) with 11 and 12
//   lists    units 0 prerequisites 5, 6 and 13 (names that are a number,
//            "none" and hold a comma), units 3 weapon type 5 (the unit
//            named "3"), structures 2 constr. option #1 6 (the unit named
//            "none") and #2 7, units 13 weapon type 12 ("-x"), units 14
//            prerequisites 7 ("-f") and 9, units 15 prerequisites 1 and 13
//            (an ordinary name beside one holding a comma)
// Every reference still leads to a text of the file.
DemoTarget unusualDemo();

}  // namespace tabulith
