#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tabulith {

// How many problems of one input a command lists; the rest are counted.
inline constexpr size_t problemListLimit = 50;

// The problems of a command's input (a patch's failed changes, a table's
// faults): the first problemListLimit kept to be listed, every one after
// only counted, so that an input of a million faults costs a few lines and
// no more memory than those.
class ProblemList {
 public:
  void add(std::string problem);

  // Every problem added, listed or not.
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // A line each, `prefix` before it, then "... and N more" for the rest.
  void write(std::ostream& out, std::string_view prefix) const;

 private:
  std::vector<std::string> listed_;
  size_t count_ = 0;
};

}  // namespace tabulith
