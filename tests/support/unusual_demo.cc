/*
 * Builds a demo image with out-of-the-ordinary contents: repeated names, names that look like
 * numbers or formulas, and references past the end of a table. Builder appends each new name
 * behind the normal image and points the record at it, while other fields are overwritten in
 * place. Several of the values set later pick records by number that were renamed earlier.
 */
#include "support/unusual_demo.h"

#include <string_view>

#include "schema/section_catalog.h"

namespace tabulith {

namespace {

constexpr int32_t units = unitsSection;
constexpr int32_t structures = structuresSection;
// Catalog slots.
constexpr int32_t nameField = 1;
// Four bytes, lowest first, with bit n standing for structure n: 00 18 08 80 sets bits 11, 12, 19
// and 31, though the last structure is 18.
constexpr int32_t prerequisitesField = 12;
constexpr int32_t unitSidebarField = 15;
constexpr int32_t unitOwnerField = 23;
constexpr int32_t unitMovementField = 31;
constexpr int32_t unitWeaponField = 44;
constexpr int32_t foundationField = 32;
constexpr int32_t constructionField = 43;

class Builder {
 public:
  void name(int32_t section, int32_t record, std::string_view text) {
    const int32_t at = next_;
    // The extra byte leaves room for a closing zero: "Spice Press" has 11 characters and takes 12
    // bytes.
    next_ += static_cast<int32_t>(text.size()) + 1;
    demo.resize(static_cast<size_t>(next_));
    demo.setText(at, text);
    demo.setFieldRefOffset(section, record, nameField, at);
  }
  void bytes(int32_t section, int32_t record, int32_t field, std::initializer_list<uint8_t> values) {
    demo.setBytes(fieldFileOffset({section, record, field}), values);
  }

  DemoTarget demo;

 private:
  int32_t next_ = DemoTarget::defaultSize;
};

}  // namespace

DemoTarget unusualDemo() {
  Builder b;
  b.name(structures, 11, "Spice Press");
  // The same text is stored a second time, so the two equal names lie at different offsets.
  b.name(structures, 12, "Spice Press");
  b.name(structures, 5, "7");
  b.name(structures, 6, "none");
  b.name(structures, 13, "Watch, Dome");
  b.name(structures, 3, "'Keep");
  b.name(structures, 4, "-1+2");
  b.bytes(structures, 14, nameField, {0, 0, 0, 0});
  b.name(units, 4, "=1+41");
  b.name(units, 5, "3");
  b.name(units, 6, "none");
  b.name(units, 7, "Storm, Lancer");
  b.name(units, 8, "@SUM(A1)");
  b.name(units, 9, "007");
  b.name(units, 10, "Jan 2");
  b.name(units, 11, "TRUE");
  b.name(units, 12, "-x");
  b.name(structures, 7, "-f");

  b.bytes(units, 0, unitMovementField, {9});
  b.bytes(units, 1, unitSidebarField, {20});
  b.bytes(structures, 0, foundationField, {7});
  // Units are numbered 0 to 26, so 30 refers to none of them.
  b.bytes(units, 2, unitWeaponField, {30});

  b.bytes(units, 1, unitOwnerField, {0xC7});
  // Bits 11, 12, 19 and 31.
  b.bytes(units, 2, prerequisitesField, {0x00, 0x18, 0x08, 0x80});
  // Bits 5, 6 and 13.
  b.bytes(units, 0, prerequisitesField, {0x60, 0x20, 0x00, 0x00});
  // Bits 7 ("-f") and 9.
  b.bytes(units, 14, prerequisitesField, {0x80, 0x02, 0x00, 0x00});
  // Bits 1 and 13 ("Watch, Dome").
  b.bytes(units, 15, prerequisitesField, {0x02, 0x20, 0x00, 0x00});
  b.bytes(units, 3, unitWeaponField, {5});
  b.bytes(units, 13, unitWeaponField, {12});
  // Record 6 is called "none" in both tables, whereas an option that is really unset holds 0xFF.
  b.bytes(structures, 2, constructionField, {6});
  b.bytes(structures, 2, constructionField + 1, {7});
  return b.demo;
}

}  // namespace tabulith
