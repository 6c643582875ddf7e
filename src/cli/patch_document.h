#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/field_change.h"

namespace tabulith {

// A patch document, the file a mod travels in:
//
//   {"tabulith-patch": 1,
//    "changes": [{"section": "Units", "record": 0, "field": "Hit points",
//                 "offset": 195776, "old": "3200", "new": "3c00"}, ...]}
//
// `old` and `new` are the field's bytes as lower-case hex in file order.
// Further members (the record's name, the value texts) are for readers: they
// are written, and never read.

// Patches larger than this are refused unread: every field of both tables
// changed, with names and texts, takes well under a tenth of it.
inline constexpr size_t patchSizeLimit = size_t{4} << 20;

// What is wrong with a patch: with the change it concerns (numbered from 1
// in the document's order) or 0 for the document as a whole.
struct PatchProblem {
  size_t change = 0;
  std::string what;
};

struct PatchReading {
  // The changes that passed every check of the document itself; their
  // numbers in the document, for messages, in `numbers`.
  std::vector<FieldChange> changes;
  std::vector<size_t> numbers;
  // Every change that failed, and why. A patch with any problem is not
  // applied at all.
  std::vector<PatchProblem> problems;
};

// Reads a patch and checks each change against the catalog: the section,
// record and field exist, the offset is that field's offset, `old` and `new`
// are hex of the field's size, and no field is changed twice. The file is
// not consulted here.
PatchReading readPatch(std::string_view text);

// The patch document of `changes`, one change to a line, with the record
// names and value texts for readers.
std::string writePatch(const std::vector<ListedChange>& changes);

}  // namespace tabulith
