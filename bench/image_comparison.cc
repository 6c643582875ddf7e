/*
 * Reads the file back and compares it with the image field by field through the section table, so
 * a difference in bytes outside the table's fields is not counted.
 */
#include "image_comparison.h"

#include <cstdio>
#include <vector>

#include "schema/section_catalog.h"

namespace tabulith {

ImageComparison compareWithImage(const std::string& path, const DemoTarget& image) {
  ImageComparison result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return result;
  // One byte more than the image, so that a longer file reads as size + 1 and fails the size check
  // instead of passing as equal.
  std::vector<uint8_t> bytes(image.bytes().size() + 1);
  size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (size != image.bytes().size()) return result;
  result.read = true;
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    for (int32_t entry = 0; entry < def.recordCount; ++entry) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        FieldType type = def.fields[field].type;
        int32_t offset = fieldFileOffset({section, entry, field});
        int changed = 0;
        for (int32_t i = 0; i < fieldSize(type); ++i) {
          changed += bytes[static_cast<size_t>(offset + i)] != image.byteAt(offset + i);
        }
        // Counted per field, not per byte: a reference with three changed bytes adds 1 here, while
        // a number with two adds 2 below.
        if (type == FieldType::stringReference || type == FieldType::ownership || type == FieldType::prerequisites) {
          result.keptFieldsChanged += changed > 0;
        } else {
          result.otherBytesChanged += changed;
        }
      }
    }
  }
  return result;
}

}  // namespace tabulith
