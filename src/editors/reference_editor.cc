#include "editors/reference_editor.h"

#include "console/key_codes.h"
#include "editors/edit_panel.h"
#include "editors/number_entry.h"
#include "schema/section_catalog.h"
#include "screen/screen_layout.h"
#include "target/reference.h"

namespace tabulith {

namespace {

constexpr int lineBlank = 49;  // columns 17 to 65, inside the edit frame

}  // namespace

void editReferenceField(RunState& state, int32_t section, int32_t entry, int32_t field) {
  Console& console = state.console;
  const PanelRect& rect = panelRects[EditPanel];
  const int x = rect.x1;
  const int y = rect.y1;
  ListState& editList = state.list(EditPanel);
  editList.windowLast = 1;
  editList.lastIndex = 1;

  console.moveCursor(x, oldValueRow(StringReference));
  console.writeText("Old value : ");
  const int32_t oldOffset = fieldRefOffset(state.target, section, entry, field);
  console.writeText(fieldRefHex(state.target, section, entry, field));
  console.writeText(Text(" (offset ") + intToText(oldOffset) + ")");

  console.moveCursor(x, y + 2);
  console.writeText("WARNING - Don't edit these unless you know");
  console.moveCursor(x, y + 3);
  console.writeText("          exactly what you're doing!");
  console.moveCursor(x + 2, y);
  console.writeText(entryLine);
  drawCursorMarkers(state, state.currentPanel);
  console.moveCursor(x + 2, y);

  const NumberRange range = referenceEntryRange(state.target.targetSize());
  const int32_t newOffset = readNumber(state, intToText(oldOffset), range.minimum, range.maximum);
  console.moveCursor(x + 32, y);

  if (!state.editMessage.empty()) {
    if (!(state.editMessage == canceledMessage)) {
      console.writeText(state.editMessage);
      console.readKey();
    }
  } else {
    const Reference newRef = offsetToRef(newOffset);
    static constexpr Text blanks = Text().paddedTo(lineBlank);

    console.moveCursor(x, y + 2);
    console.writeText(blanks);
    console.moveCursor(x, y + 2);
    console.writeText(Text("New value : ") + refHex(newRef));
    if (newOffset != 0) {
      console.writeText(" (offset ");
      console.writeNumber(checkedRefOffset(state.target, newRef));
      console.writeChar(')');
    } else {
      console.writeText(" (blank)");
    }

    console.moveCursor(x, y + 3);
    console.writeText(blanks);
    console.moveCursor(x, y + 3);
    console.writeText("New string: ");
    if (newOffset != 0) console.writeChar('"');
    console.writeText(refText(state.target, newRef));
    if (newOffset != 0) console.writeChar('"');

    console.moveCursor(x, y + 5);
    console.writeText("[ENTER]/[SPACE]: save     [ESC]: cancel");
    parkCursor(state);
    state.currentKey = console.readKey();
    // The main loop reads this key as its own; 255 there would end the
    // program, and a key at this prompt cancels, nothing more.
    if (state.currentKey == stopKey) state.currentKey = 0;
    if (state.currentKey == keyEnter || state.currentKey == keySpace) {
      state.target.writeRefAt(newRef, fieldFileOffset(section, entry, field));
    }
  }
  parkCursor(state);
  state.currentPanel = OptionPanel;
}

}  // namespace tabulith
