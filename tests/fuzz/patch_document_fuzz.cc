// Fuzzes the reading of patch documents, up to the largest a patch may be.
// Whatever the bytes, reading never crashes, and what it lets through keeps
// the promises apply relies on: every change is a field of a record of the
// two tables, at that field's offset, with bytes of its size, no field
// twice; every message is valid UTF-8 without a control character (C0, DEL
// or C1); and a patch written from what
// was read (its changes, what it says of itself, its digest) reads back as
// the same.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "cli/patch_document.h"
#include "schema/section_catalog.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

// True when `text` is well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF) and holds no C0 control, DEL or C1 control.
bool printableUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) return false;
      ++i;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code <= 0x9F) return false;  // C1
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulith;
  const PatchReading reading = readPatch(std::string_view(reinterpret_cast<const char*>(data), size));
  check(reading.changes.size() == reading.numbers.size());
  std::set<FieldAddress> fields;
  size_t previous = 0;
  for (size_t i = 0; i < reading.changes.size(); ++i) {
    const FieldChange& change = reading.changes[i];
    check(change.address.section >= 0 && change.address.section < sectionCount);
    const SectionDef& def = sectionTable[static_cast<size_t>(change.address.section)];
    check(change.address.record >= 0 && change.address.record < def.recordCount);
    check(change.address.field >= 0 && change.address.field < def.fieldCount);
    check(change.size() >= 1 && change.size() <= 4);
    check(change.offset() >= tablesBegin() && change.offset() + change.size() <= tablesEnd());
    check(fields.insert(change.address).second);
    check(reading.numbers[i] > previous);
    previous = reading.numbers[i];
  }
  for (const PatchProblem& problem : reading.problems) {
    check(!problem.what.empty());
    check(printableUtf8(problem.what));
  }

  if (reading.problems.empty()) {
    PatchContents contents;
    contents.about = reading.about;
    contents.madeFrom = reading.madeFrom;
    for (const FieldChange& change : reading.changes) contents.changes.push_back({change, "name", "old", "new"});
    const PatchReading again = readPatch(writePatch(contents));
    check(again.problems.empty());
    check(again.about.title == reading.about.title && again.about.author == reading.about.author &&
          again.about.description == reading.about.description);
    check(again.madeFrom == reading.madeFrom);
    check(again.changes.size() == reading.changes.size());
    for (size_t i = 0; i < again.changes.size(); ++i) {
      const FieldChange& a = again.changes[i];
      const FieldChange& b = reading.changes[i];
      check(a.address == b.address);
      check(a.oldBytes == b.oldBytes && a.newBytes == b.newBytes);
    }
  }
  return 0;
}
