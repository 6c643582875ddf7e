#include "editors/reference_editor.h"

#include "editors/edit_panel.h"
#include "editors/number_entry.h"
#include "schema/field_types.h"
#include "schema/field_values.h"
#include "schema/section_catalog.h"
#include "screen/screen_layout.h"
#include "target/reference.h"

namespace tabulith {

void openReferenceField(RunState& state) {
  const FieldAddress address = state.selectedAddress();
  NumberEntry& entry = state.entry;
  const int32_t oldOffset = fieldRefOffset(state.target, address);
  entry.oldValue = fieldRefHex(state.target, address) + Text(" (offset ") + intToText(oldOffset) + ")";
  entry.range = referenceEntryRange(state.target.targetSize());
  entry.typed = intToText(oldOffset);
}

void previewReference(RunState& state, int32_t offset) {
  NumberEntry& entry = state.entry;
  entry.newOffset = offset;
  entry.newReference = offsetToRef(offset);
  if (offset != 0) entry.reachedOffset = checkedRefOffset(state.target, entry.newReference);
  entry.newText = refText(state.target, entry.newReference);
  entry.stage = NumberEntry::Stage::confirming;
}

FileResult saveReference(RunState& state) {
  return state.target.writeRefAt(state.entry.newReference, fieldFileOffset(state.selectedAddress()));
}

void drawReferenceField(const RunState& state) {
  Console& console = state.console;
  const NumberEntry& entry = state.entry;
  writeAt(console, headingColumn, oldValueRow(FieldType::stringReference), Text("Old value : ") + entry.oldValue);
  if (entry.stage == NumberEntry::Stage::confirming) {
    Text value = Text("New value : ") + refHex(entry.newReference);
    value += entry.newOffset != 0 ? Text(" (offset ") + intToText(entry.reachedOffset) + ")" : Text(" (blank)");
    writeAt(console, headingColumn, previewRow, value);
    Text text = "New string: ";
    if (entry.newOffset != 0) text.append('"');
    text += entry.newText;
    if (entry.newOffset != 0) text.append('"');
    writeAt(console, headingColumn, previewRow + 1, text);
    writeAt(console, headingColumn, promptRow, "[ENTER]/[SPACE]: save     [ESC]: cancel");
  } else {
    writeAt(console, headingColumn, previewRow, "WARNING - Don't edit these unless you know");
    writeAt(console, headingColumn, previewRow + 1, "          exactly what you're doing!");
  }
  drawEntryLine(state);
  if (entry.stage == NumberEntry::Stage::confirming) parkCursor(console);
}

}  // namespace tabulith
