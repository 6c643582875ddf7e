#pragma once

#include <cstdint>
#include <vector>

#include "demo_target.h"

namespace tabulith {

// One change of the modded demo: file bytes from an absolute offset on.
struct DemoEdit {
  int32_t offset;
  std::vector<uint8_t> bytes;
};

// The edits that make the modded demo, one or more of every field type, at
// offsets worked out by hand from the record layouts (Units from 195760 in
// records of 90 bytes, Structures from 193930 in records of 96): a word, a
// single byte entered as -1, an owner byte, prerequisites, a reference
// pointed at the signature text, a sidebar command's second byte only, a
// construction option set to none, a build grid, a movement type, one of
// the six "(building graphics)" fields, the last field of both tables.
const std::vector<DemoEdit>& demoEdits();

// The demo file with demoEdits() applied; nothing outside the tables differs.
DemoTarget moddedDemo();

}  // namespace tabulith
