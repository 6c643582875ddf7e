#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "schema/game_file.h"
#include "schema/reference.h"
#include "target/target_file.h"

namespace tabulith {

// An in-memory DUNE2.EXE that passes the version check: the signature at
// its offset and both tables filled with made-up but plausible records whose
// names and file names are texts elsewhere in the image, reached through
// correctly encoded references. The demo tool writes it as it is; tests
// change a few bytes and write it into a temporary directory.
class DemoTarget {
 public:
  // Size of the image: as large as a real executable of the game could be.
  static constexpr int32_t defaultSize = 283456;

  DemoTarget();

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  void resize(size_t size) { bytes_.resize(size, 0); }

  void setByte(int32_t offset, uint8_t value);
  void setBytes(int32_t offset, std::initializer_list<uint8_t> values);
  // Stores a zero-terminated text (the 0 included) at `offset`.
  void setText(int32_t offset, std::string_view text);

  void setFieldByte(int32_t section, int32_t entry, int32_t field, uint8_t value);
  void setFieldWord(int32_t section, int32_t entry, int32_t field, int32_t value);
  void setFieldRef(int32_t section, int32_t entry, int32_t field, Reference ref);
  // Points the field at `offset` (offsetToRef).
  void setFieldRefOffset(int32_t section, int32_t entry, int32_t field, int32_t offset);
  // The byte at `offset` as it now stands.
  uint8_t byteAt(int32_t offset) const { return bytes_.at(static_cast<size_t>(offset)); }

  // The name writeTo writes: `directory`/DUNE2.EXE ("DUNE2.EXE" for "").
  static std::string targetPath(const std::string& directory);

  // Writes the image as `directory`/DUNE2.EXE. An existing file is left
  // untouched unless `overwrite` is set; false with the reason in `error`.
  bool writeTo(const std::string& directory, bool overwrite, std::string& error) const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tabulith
