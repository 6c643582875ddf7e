/*
 * Edits a demo image and opens a copy of it as an in-memory file. Edits go to `demo` and reach
 * `file` only through open(), so one made later needs another open().
 */
#include "support/memory_demo.h"

#include "schema/section_catalog.h"

namespace tabulith {

int32_t MemoryDemo::addText(std::string_view text) {
  const int32_t at = nextText_;
  // The extra byte is for the terminating zero: a text of 3 bytes at 100 puts the next at 104.
  nextText_ += static_cast<int32_t>(text.size()) + 1;
  if (demo.bytes().size() < static_cast<size_t>(nextText_)) demo.resize(static_cast<size_t>(nextText_));
  demo.setText(at, text);
  return at;
}

void MemoryDemo::nameRecord(int32_t section, int32_t record, std::string_view text) {
  demo.setFieldRefOffset(section, record, 1, addText(text));
}

void MemoryDemo::setField(int32_t section, int32_t record, int32_t field, const std::vector<uint8_t>& bytes) {
  const int32_t at = fieldFileOffset({section, record, field});
  for (size_t i = 0; i < bytes.size(); ++i) demo.setByte(at + static_cast<int32_t>(i), bytes[i]);
}

void MemoryDemo::open() {
  // Closed first, while `file` is still the one the target was opened on.
  if (target.isOpen()) target.closeTarget();
  file = MemoryFile(demo.bytes());
  openOnMemory(target, file);
  file.clearCalls();
}

std::vector<uint8_t> MemoryDemo::fieldBytes(int32_t section, int32_t record, int32_t field, int32_t count) const {
  const auto at = file.bytes().begin() + fieldFileOffset({section, record, field});
  return {at, at + count};
}

}  // namespace tabulith
