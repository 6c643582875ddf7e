#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "demo_target.h"
#include "support/memory_file.h"
#include "target/target_file.h"

namespace tabulith {

// A DemoTarget that a test changes and then opens as a MemoryFile, so it can
// look at each call made on the file. Texts that the test needs are placed
// past the end of the demo image, where they collide with nothing in it.
class MemoryDemo {
 public:
  // Stores `text` zero-terminated past the image's end; returns its offset.
  int32_t addText(std::string_view text);
  // Points the record's "Name code ref." at a new copy of `text`.
  void nameRecord(int32_t section, int32_t record, std::string_view text);
  // Overwrites bytes from the field's first byte on, in file order.
  void setField(int32_t section, int32_t record, int32_t field, const std::vector<uint8_t>& bytes);

  // Opens `target` on a copy of the image as it now stands (replacing what
  // an earlier open left in `file`) and forgets the calls of the open.
  void open();
  // Bytes from the field's first byte on as the open file holds them.
  std::vector<uint8_t> fieldBytes(int32_t section, int32_t record, int32_t field, int32_t count) const;

  DemoTarget demo;
  MemoryFile file;
  TargetFile target;

 private:
  int32_t nextText_ = DemoTarget::defaultSize + 16;
};

}  // namespace tabulith
