/*
 * Carries a reference edit through the state's number entry: opening fills in the stored offset,
 * the preview encodes the new one there without writing the file, and saving writes that
 * reference, so a preview must come first.
 */
#include "editors/reference_editor.h"

#include "schema/field_types.h"
#include "schema/field_values.h"
#include "schema/reference.h"
#include "schema/section_catalog.h"

namespace tabulith {

void openReferenceField(EditorState& state, TargetFile& target) {
  const FieldAddress address = state.selectedAddress();
  NumberEntry& entry = state.entry;
  const int32_t oldOffset = fieldRefOffset(target, address);
  entry.oldValue = fieldRefHex(target, address) + Text(" (offset ") + intToText(oldOffset) + ")";
  entry.range = referenceEntryRange(target.targetSize());
  entry.typed = intToText(oldOffset);
}

void previewReference(EditorState& state, TargetFile& target, int32_t offset) {
  NumberEntry& entry = state.entry;
  entry.newOffset = offset;
  entry.newReference = offsetToRef(offset);
  // Offset 0 is not followed; reachedOffset then keeps the value that openEditPanel's fresh entry
  // gave it.
  if (offset != 0) entry.reachedOffset = checkedRefOffset(target, entry.newReference);
  entry.newText = refText(target, entry.newReference);
  entry.stage = NumberEntry::Stage::confirming;
}

FileResult saveReference(const EditorState& state, TargetFile& target) {
  return writeRefAt(target, state.entry.newReference, fieldFileOffset(state.selectedAddress()));
}

}  // namespace tabulith
