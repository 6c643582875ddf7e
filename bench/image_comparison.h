#pragma once

#include <string>

#include "demo_target.h"

namespace tabulith {

// How DUNE2.EXE stands after the session against the image it started as.
// The script only ever rewrites a reference with the offset it holds and
// toggles each flag twice, so those fields must come out as they went in; a
// difference there means that the keys did not do what the script meant.
struct ImageComparison {
  bool read = false;
  int keptFieldsChanged = 0;  // reference, owner and prerequisite fields, all records of both tables
  int otherBytesChanged = 0;  // bytes of number and single-choice fields, changed on purpose
};

ImageComparison compareWithImage(const std::string& path, const DemoTarget& image);

}  // namespace tabulith
