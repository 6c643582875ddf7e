/*
 * Walks every field of both tables and collects the stored values that break the editors' rules,
 * without writing anything. checkTables picks the check by the editor of the field's type; the
 * checks read the bytes through the target and append to one shared list, so findings come out in
 * the order of the walk. A reference is followed into the file only when its offset lies inside,
 * and its text is then scanned up to the terminating zero. Plain numbers are not checked, as they
 * have no rule here.
 */
#include "schema/table_check.h"

#include <algorithm>
#include <array>

#include "schema/field_values.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"

namespace tabulith {

namespace {

constexpr int32_t noRecord = 255;
// The slot of "Name code ref." in both catalogs: the record's name.
constexpr int32_t nameField = 1;
// How much of a text is read at a time while looking for its end.
constexpr int32_t textChunk = 4096;

bool isControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

void add(std::vector<TableFinding>& findings, FieldAddress address, FindingKind kind, int64_t number, int64_t limit = 0,
         uint32_t bits = 0) {
  findings.push_back({address, kind, number, limit, bits});
}

// Looks for the zero byte that ends the text at `offset`; with `name` set,
// also for the first control byte before it.
void checkText(TargetFile& target, FieldAddress address, int32_t offset, int32_t size, bool name,
               std::vector<TableFinding>& findings) {
  std::array<uint8_t, textChunk> chunk{};
  // The last chunk is cut to the file's end: with offset 5000 and size 10000 the reads are 4096
  // bytes at 5000 and 904 at 9096.
  for (int32_t at = offset; at < size; at += textChunk) {
    const auto count = static_cast<size_t>(std::min(textChunk, size - at));
    target.readBytesAt(at, chunk.data(), count);
    for (size_t i = 0; i < count; ++i) {
      if (chunk[i] == 0) return;
      if (name && isControlByte(chunk[i])) {
        add(findings, address, FindingKind::controlBytesInName, chunk[i], at + static_cast<int64_t>(i) - offset);
        // Only the first control byte is reported, but the scan goes on, since the text may also
        // lack its end and then gets a second finding.
        name = false;
      }
    }
  }
  add(findings, address, FindingKind::unterminatedText, offset);
}

void checkReference(TargetFile& target, FieldAddress address, int32_t size, std::vector<TableFinding>& findings) {
  const Reference ref = readRefAt(target, fieldFileOffset(address));
  // Null is a valid value and must leave before the subtraction, which would turn it into a
  // negative offset and a referenceBeforeFile finding.
  if (ref == nullReference) return;
  const int32_t offset = refToOffset(ref);
  if (offset < 0) {
    add(findings, address, FindingKind::referenceBeforeFile, offset);
  } else if (offset == 0) {
    add(findings, address, FindingKind::referenceToStart, offset);
  } else if (offset >= size) {
    // An offset equal to the size is reported too, although checkedRefOffset accepts it: no byte
    // of a text can lie there.
    add(findings, address, FindingKind::referencePastEnd, offset, size);
  } else {
    checkText(target, address, offset, size, address.field == nameField, findings);
  }
}

void checkFlags(TargetFile& target, const FieldTypeInfo& info, FieldAddress address,
                std::vector<TableFinding>& findings) {
  const BitFlags flags = readBitfield(target, info.size, address);
  uint32_t unnamed = 0;
  // Runs from the first bit without a name to the last stored one. With 6 named bits in one byte,
  // the value 0x41 sets bits 0 and 6, and only bit 6 is collected, giving 0x40. A field holds at
  // most four bytes, so the shift stays within 32 bits.
  for (int32_t bit = info.flagCount; bit < info.size * 8; ++bit) {
    if (flags.test(static_cast<size_t>(bit))) unnamed |= uint32_t{1} << bit;
  }
  if (unnamed != 0) add(findings, address, FindingKind::unnamedBits, 0, info.flagCount, unnamed);
}

// A choice is its first byte; the second of a two-byte one is 0, or 255
// after a unit choice of None (the word -1).
void checkSecondByte(TargetFile& target, const FieldTypeInfo& info, FieldAddress address,
                     std::vector<TableFinding>& findings) {
  if (info.size != 2) return;
  std::array<uint8_t, 2> bytes{};
  target.readBytesAt(fieldFileOffset(address), bytes.data(), bytes.size());
  if (bytes[1] == 0) return;
  // Both bytes must be 255. A name list gets no such exception, nor does a unit number followed by
  // 255.
  if (info.editor == FieldEditor::unitList && bytes[0] == noRecord && bytes[1] == noRecord) return;
  add(findings, address, FindingKind::choiceSecondByte, bytes[1], bytes[0]);
}

}  // namespace

std::vector<TableFinding> checkTables(TargetFile& target) {
  std::vector<TableFinding> findings;
  // The size is read once and serves every reference check of the walk.
  const int32_t size = target.targetSize();
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    for (int32_t record = 0; record < def.recordCount; ++record) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        const FieldAddress address{section, record, field};
        const FieldTypeInfo& info = fieldTypeInfo(def.fields[field].type);
        switch (info.editor) {
          case FieldEditor::referenceEntry:
            checkReference(target, address, size, findings);
            break;
          case FieldEditor::nameList: {
            const int32_t value = readFieldByte(target, address);
            const auto names = static_cast<int32_t>(info.names.size());
            // Names are numbered from 0, so the count of names is the first number without one.
            if (value >= names) add(findings, address, FindingKind::unnamedChoice, value, names);
            checkSecondByte(target, info, address, findings);
            break;
          }
          case FieldEditor::unitList: {
            const int32_t value = readFieldByte(target, address);
            // The limit comes from Units whichever table holds the field, because the stored
            // number counts Units records. With 27 records, 27 to 254 are reported and 255 is
            // None.
            const int32_t units = sectionTable[unitsSection].recordCount;
            if (value >= units && value != noRecord) add(findings, address, FindingKind::unitPastTable, value, units);
            checkSecondByte(target, info, address, findings);
            break;
          }
          case FieldEditor::flagList:
            checkFlags(target, info, address, findings);
            break;
          case FieldEditor::numberEntry:
          case FieldEditor::none:
            break;
        }
      }
    }
  }
  return findings;
}

}  // namespace tabulith
