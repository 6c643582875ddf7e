#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabulith {

// Suggestions for a name that was mistyped, as git suggests a command.

// The optimal string alignment distance between `a` and `b` (Damerau and
// Levenshtein's: a letter inserted, deleted or replaced, or two neighbours
// swapped, each costs one, and no substring is edited twice), without
// regard to the case of ASCII letters. `bestStart`, when given, gets the
// distance from `a` to the closest start of `b` ("hti" is one from "Hit",
// the start of "Hit points"), as names may be shortened.
size_t editDistance(std::string_view a, std::string_view b, size_t* bestStart = nullptr);

// The names closest to `word`: those at the least distance, whole or as
// the start of a name, that is no more than the cut-off a word of its
// length allows (none below 3 letters, 1 up to 4, 2 up to 7, 3 up to 10, ...). Those
// close whole come first, then those whose start is as close, each group in
// the order of `names`; each name once, at most `limit` of them.
std::vector<std::string> closestNames(std::string_view word, const std::vector<std::string>& names, size_t limit = 3);

// "; did you mean "Cost"?" for the names, each escaped and quoted ("A" or
// "B"; "A", "B" or "C"); empty for none.
std::string didYouMean(const std::vector<std::string>& names);

}  // namespace tabulith
