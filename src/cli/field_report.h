#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "base/text.h"
#include "schema/section_catalog.h"
#include "schema/value_form.h"
#include "schema/value_input.h"
#include "target/target_file.h"

namespace tabulith {

// Texts of the file as the command line prints them: each byte as its code
// page 437 glyph in UTF-8, the screen's look, so no byte of the file reaches
// a terminal or a reader of JSON or CSV raw.
std::string glyphText(const Text& text);

// "Units" or "Structures".
std::string sectionName(int32_t section);
// The catalog name of a field without its padding: "Hit points".
std::string fieldName(int32_t section, int32_t field);
// A record's name as the record list shows it, as glyphs.
std::string recordName(TargetFile& target, int32_t section, int32_t record);

// A record as listings and messages name it, `Units 2 "Dust Crawler"`,
// with its name as glyphs; and a field of it, `Units 2 "Dust Crawler" Cost`.
std::string recordLabel(int32_t section, int32_t record, std::string_view recordName);
std::string fieldLabel(FieldAddress address, std::string_view recordName);
std::string fieldLabel(TargetFile& target, FieldAddress address);

// What a value typed on the command line may name in this file: the offsets
// a reference may take, and the records' names as glyphs.
ValueChoices commandChoices(TargetFile& target);
// A record's name as recordName gives it, from the choices of its file.
const std::string& recordName(const ValueChoices& choices, int32_t section, int32_t record);

// One field of one record as it stands in the file.
struct FieldReport {
  FieldType type = FieldType::emptySlot;
  int32_t offset = 0;  // absolute, in the file
  int32_t size = 0;
  std::array<uint8_t, 4> raw{};
  // The value text in full, as glyphs: numbers, the referenced text, names
  // (houses and structures by their whole names, bits without one as
  // "bit N").
  std::string text;
  FieldValue value;
  // The value in the form set takes back (schema/value_form.h), as get
  // --value prints it.
  std::string valueForm;

  std::span<const uint8_t> bytes() const { return {raw.data(), static_cast<size_t>(size)}; }
};

// With `choices` from commandChoices of the same file, for many fields.
FieldReport readFieldReport(TargetFile& target, FieldAddress address, const ValueChoices& choices);
FieldReport readFieldReport(TargetFile& target, FieldAddress address);

}  // namespace tabulith
