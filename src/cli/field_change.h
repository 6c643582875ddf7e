#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "schema/section_catalog.h"
#include "target/target_file.h"

namespace tabulith {

// A change of one field of one record: its bytes before and after, in file
// order, as many as the field has.
struct FieldChange {
  FieldAddress address;
  std::array<uint8_t, 4> oldBytes{};
  std::array<uint8_t, 4> newBytes{};

  int32_t offset() const { return fieldFileOffset(address); }
  int32_t size() const { return fieldSize(sectionTable[address.section].fields[address.field].type); }
  std::span<const uint8_t> before() const { return {oldBytes.data(), static_cast<size_t>(size())}; }
  std::span<const uint8_t> after() const { return {newBytes.data(), static_cast<size_t>(size())}; }
};

// The field a change is of, for a reader: "Units record 2 Hit points".
std::string changeName(const FieldChange& change);

// A change with what a reader sees of it: the record's name and the field's
// value texts before and after, as glyphs.
struct ListedChange {
  FieldChange change;
  std::string recordName;
  std::string oldText;
  std::string newText;
};

// One line for a reader, without its line end:
//   Units 2 "Dust Crawler" Hit points: 160 -> 200
// with the bytes added when both texts are the same:
//   Units 2 "Dust Crawler" Owner: Ha,At,Or -> Ha,At,Or (07 -> c7)
std::string changeLine(const ListedChange& listed);

// The changes with their texts: the record names and old texts as `target`
// holds them, the new texts as it will once every change is written (a
// change of a record's name shows in the other changes' texts).
std::vector<ListedChange> listChanges(TargetFile& target, std::span<const FieldChange> changes);

// `target` as it will read once `changes` are written; nothing is written
// (TargetFile::withRunsLaidOver). It must not outlive `target`.
TargetFile withChangesLaidOver(TargetFile& target, std::span<const FieldChange> changes);

}  // namespace tabulith
