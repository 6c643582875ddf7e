#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"
#include "cli/field_change.h"
#include "target/target_file.h"

namespace tabulith {

// A patch document, the file a mod travels in:
//
//   {"tabulith-patch": 1,
//    "about": {"title": "Tough troopers", "author": "Ann", "description": "..."},
//    "made_by": "tabulith 1.1",
//    "old_tables_sha256": "5d41...", "new_tables_sha256": "9f86...",
//    "changes": [{"section": "Units", "record": 0, "field": "Hit points",
//                 "offset": 195776, "old": "3200", "new": "3c00"}, ...],
//    "notes": [...]}
//
// `old` and `new` are the field's bytes as lower-case hex in file order.
// `about` (each of its members a text, each optional) says what the patch
// is; `old_tables_sha256` is the SHA-256 of the bytes of both tables, from
// tablesBegin() to tablesEnd(), in the file the changes were made from,
// `new_tables_sha256` the same of the file they were made to give. All are
// optional: older patches have none, or only the first two. The notes of
// texts that differ outside the tables are read to be shown, never
// written. Further members (`made_by`, the record's name, the value texts)
// are for readers: they are written, and never read. Nothing in a patch can
// make apply write outside the tables' fields.

// Patches larger than this are refused unread: every field of both tables
// changed, with names and texts, takes well under a tenth of it.
inline constexpr size_t patchSizeLimit = size_t{4} << 20;

// What is wrong with a patch: with the change it concerns (numbered from 1
// in the document's order) or 0 for the document as a whole.
struct PatchProblem {
  size_t change = 0;
  std::string what;
};

// What a patch says it is: empty texts are not given.
struct PatchAbout {
  std::string title;
  std::string author;
  std::string description;

  bool empty() const { return title.empty() && author.empty() && description.empty(); }
};

struct PatchReading {
  PatchAbout about;
  // The digest of the tables the changes were made from, when the patch
  // records it.
  std::optional<Sha256Digest> madeFrom;
  // The digest of the tables the changes were made to give, when recorded.
  std::optional<Sha256Digest> madeTo;
  // The patch's notes, each as one line for a reader with every text of
  // the patch escaped: "Units 7 "Mirage Scout" Name code ref.: the text at
  // 220401: Mirage Scout -> Sandrider".
  std::vector<std::string> notes;
  // The changes that passed every check of the document itself; their
  // numbers in the document, for messages, in `numbers`.
  std::vector<FieldChange> changes;
  std::vector<size_t> numbers;
  // Every change that failed, and why. A patch with any problem is not
  // applied at all.
  std::vector<PatchProblem> problems;
};

// Reads a patch and checks each change against the catalog: the section,
// record and field exist (names in full, in any case), the offset is that
// field's offset, `old` and `new` are hex of the field's size, and no field
// is changed twice. Refused as a whole: a patch that is not JSON, nests
// deeper than patchDepthLimit, has a version other than the whole number 1,
// or gives a key twice in one object. The file is not consulted here.
PatchReading readPatch(std::string_view text);

// A text that differs between two files where their tables do not: the
// field (a reference) points at `textOffset` in both, and the bytes there
// read `oldText` in one and `newText` in the other. A patch cannot carry it.
struct TextNote {
  FieldAddress address;
  int32_t textOffset = 0;
  std::string recordName;
  std::string oldText;
  std::string newText;
};

// Everything a patch document is written from.
struct PatchContents {
  PatchAbout about;
  std::optional<Sha256Digest> madeFrom;
  std::optional<Sha256Digest> madeTo;
  std::vector<ListedChange> changes;
  std::vector<TextNote> notes;
};

// The patch document, one change (and one note) to a line, with the record
// names and value texts for readers and the program and version that
// wrote it as `made_by`.
std::string writePatch(const PatchContents& patch);

// The SHA-256 of the bytes of both tables in `target`. A failed read
// throws nothing: it stays on `target` (TargetFile::failed), the bytes it
// did not get read as 0.
Sha256Digest tablesDigest(TargetFile& target);

}  // namespace tabulith
