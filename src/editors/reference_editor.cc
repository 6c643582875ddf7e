#include "editors/reference_editor.h"

#include "console/key_codes.h"
#include "editors/edit_panel.h"
#include "editors/number_entry.h"
#include "schema/field_types.h"
#include "schema/field_values.h"
#include "schema/section_catalog.h"
#include "screen/screen_layout.h"
#include "target/reference.h"

namespace tabulith {

namespace {

// A preview line is blanked from the heading column to the edit frame.
constexpr int lineBlank = editWindow.left + editWindow.width - 1 - headingColumn;

// Blanks a preview line, then writes its label.
void startLine(Console& console, int32_t row, const Text& label) {
  static constexpr Text blanks = Text().paddedTo(lineBlank);
  console.moveCursor(headingColumn, row);
  console.writeText(blanks);
  console.moveCursor(headingColumn, row);
  console.writeText(label);
}

}  // namespace

void editReferenceField(RunState& state, FieldAddress address) {
  Console& console = state.console;
  ListState& editList = state.list(EditPanel);
  editList.windowRows = 2;
  editList.itemCount = 2;

  console.moveCursor(headingColumn, oldValueRow(StringReference));
  console.writeText("Old value : ");
  const int32_t oldOffset = fieldRefOffset(state.target, address);
  console.writeText(fieldRefHex(state.target, address));
  console.writeText(Text(" (offset ") + intToText(oldOffset) + ")");

  console.moveCursor(headingColumn, previewRow);
  console.writeText("WARNING - Don't edit these unless you know");
  console.moveCursor(headingColumn, previewRow + 1);
  console.writeText("          exactly what you're doing!");
  console.moveCursor(entryColumn, entryRow);
  console.writeText(entryLine);
  drawCursorMarkers(console, EditPanel, editList);
  console.moveCursor(entryColumn, entryRow);

  const NumberOutcome outcome =
      readNumber(console, intToText(oldOffset), referenceEntryRange(state.target.targetSize()));
  console.moveCursor(refusalColumn, entryRow);

  if (outcome.kind != NumberOutcome::confirmed) {
    showRefusal(console, outcome.kind);
  } else {
    const int32_t newOffset = outcome.value;
    const Reference newRef = offsetToRef(newOffset);

    startLine(console, previewRow, Text("New value : ") + refHex(newRef));
    if (newOffset != 0) {
      console.writeText(" (offset ");
      console.writeNumber(checkedRefOffset(state.target, newRef));
      console.writeChar(')');
    } else {
      console.writeText(" (blank)");
    }

    startLine(console, previewRow + 1, "New string: ");
    if (newOffset != 0) console.writeChar('"');
    console.writeText(refText(state.target, newRef));
    if (newOffset != 0) console.writeChar('"');

    console.moveCursor(headingColumn, promptRow);
    console.writeText("[ENTER]/[SPACE]: save     [ESC]: cancel");
    parkCursor(console);
    const uint8_t key = console.readKey();
    if (key == keyEnter || key == keySpace) {
      state.target.writeRefAt(newRef, fieldFileOffset(address));
    }
  }
  parkCursor(console);
  state.currentPanel = FieldsPanel;
}

}  // namespace tabulith
