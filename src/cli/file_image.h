#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cli/field_change.h"
#include "target/target_file.h"

namespace tabulith {

// A game file brought into memory by one read, and read through a
// TargetFile of its own: the values and texts of a dump, a diff or a
// listing then cost no further file call, and all of them show the file at
// one moment (the command holds its lock meanwhile). A copy may have changes
// laid over it, to show a patch's new texts before anything is written.
// Nothing writes through it.
//
// Files up to imageLimit bytes are copied whole; of a larger one only its
// first imageLimit bytes, and reads beyond them go to the file.
class FileImage {
 public:
  static constexpr size_t imageLimit = size_t{16} << 20;

  // Reads `file` (which stays open while the image is used); a failed read
  // throws FileFailure.
  explicit FileImage(TargetFile& file);
  // A copy of `image` with `changes` written into it.
  FileImage(const FileImage& image, std::span<const FieldChange> changes);

  TargetFile& target() { return *target_; }

 private:
  void openView();

  TargetFile* file_;
  std::vector<uint8_t> bytes_;
  bool whole_ = false;  // the copy holds the whole file
  std::unique_ptr<TargetFile> target_;
};

}  // namespace tabulith
