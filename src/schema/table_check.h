#pragma once

#include <cstdint>
#include <vector>

#include "schema/field_address.h"
#include "target/target_file.h"

namespace tabulith {

// A lint of the two tables by the editors' own rules: values that the
// editors show but cannot give (a reference that leads nowhere, a number no
// name stands for, bits no house or structure has), and record names that
// hold control bytes, and two-byte choices whose second byte, which the
// editors neither show nor write, is not 0 (a unit choice of None may hold
// ff ff, the word -1, which reads as None either way).

enum class FindingKind : uint8_t {
  referenceBeforeFile,  // a reference leads below offset 0: `number` is the offset
  referenceToStart,     // a reference that is not null leads to offset 0, which shows as <invalid ref>
  referencePastEnd,     // leads to `number`, at or past the end of the file (`limit` bytes)
  unterminatedText,     // leads to `number`, and no zero byte ends a text there before the end of the file
  unnamedChoice,        // a single choice's number `number` has no name (names 0 to `limit` - 1)
  unitPastTable,        // a unit choice's number `number` is past the Units table (`limit` records), not None
  unnamedBits,          // set bits (`bits`) that no house or structure stands for (`limit` are named)
  controlBytesInName,   // the record's name holds control byte `number` at character `limit` (from 0)
  choiceSecondByte,     // a two-byte choice's second byte is `number`, not 0; `limit` is its first byte
};

struct TableFinding {
  FieldAddress address;
  FindingKind kind = FindingKind::referencePastEnd;
  int64_t number = 0;
  int64_t limit = 0;
  uint32_t bits = 0;
};

// Every finding of both tables, Units first, in record and field order.
std::vector<TableFinding> checkTables(TargetFile& target);

}  // namespace tabulith
