#include "screen/edit_panel_view.h"

#include <algorithm>

#include "schema/reference.h"

namespace tabulith {

namespace {

// Line `index` of the last choice list built as the list window shows it:
// cut to the columns between the cursor markers.
Text choiceLine(const EditorState& state, int32_t index) {
  const PanelLayout& layout = layoutOf(Panel::edit);
  return state.choiceItems[index].prefix(layout.markerRight - layout.textColumn());
}

// The visible lines of the edit panel's list window, with its cursor
// markers. A field without a list keeps the one-row window the panel opens
// with, showing whatever the first line holds.
void drawChoiceList(Console& console, const EditorState& state) {
  const ListState& list = state.list(Panel::edit);
  const PanelLayout& layout = layoutOf(Panel::edit);
  const int32_t shown = std::min(list.itemCount, list.windowRows);
  for (int32_t i = 0; i < shown; ++i) {
    writeAt(console, layout.textColumn(), layout.firstRow + i, choiceLine(state, list.topIndex + i));
  }
  drawCursorMarkers(console, Panel::edit, list);
}

// The entry line from the window's first row on, over the first line of
// the choice list built last (which the edit panel's one-row list window
// showed when it opened, and whose nineteenth character stays beside the
// line), with the cursor markers of the two-row window; then the refusal
// message, if any. The console cursor is left at the end of the typed text
// while typing, after the message of a refusal.
void drawEntryLine(Console& console, const EditorState& state) {
  const NumberEntry& entry = state.entry;
  writeAt(console, entryColumn, entryRow, choiceLine(state, 0));
  writeAt(console, entryColumn, entryRow, entryLine);
  drawCursorMarkers(console, Panel::edit, state.list(Panel::edit));
  writeAt(console, entryColumn, entryRow, entry.typed);
  if (entry.stage == NumberEntry::Stage::refused) {
    writeAt(console, refusalColumn, entryRow, entry.refusal == RangeCheck::above ? tooLargeMessage : tooSmallMessage);
  }
}

void drawNumberField(Console& console, const EditorState& state) {
  const FieldType type = state.activeFields()[state.selectedField()].type;
  writeAt(console, headingColumn, oldValueRow(type), Text("Old value : ") + state.entry.oldValue);
  drawEntryLine(console, state);
}

// The old value, the warning or the preview, the entry line and, at the
// preview, the prompt.
void drawReferenceField(Console& console, const EditorState& state) {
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
  drawEntryLine(console, state);
  if (entry.stage == NumberEntry::Stage::confirming) parkCursor(console);
}

}  // namespace

int32_t oldValueRow(FieldType type) { return typeRow + (fieldTypeInfo(type).help.hasSecondLine() ? 2 : 1); }

void drawEditPanel(Console& console, const EditorState& state) {
  const FieldAddress address = state.selectedAddress();
  const FieldDef& def = state.activeFields()[address.field];
  const FieldTypeInfo& type = fieldTypeInfo(def.type);

  // The edit panel has the keyboard: its frame is the double one.
  drawPanelFrame(console, Panel::edit, true);
  writeAt(console, headingColumn, recordRow, Text("Section   : ") + state.recordNames[address.record]);
  writeAt(console, headingColumn, fieldRow, Text("Option    : ") + def.name);
  writeAt(console, headingColumn, typeRow, "Data type : ");
  writeAt(console, typeHelpColumn, typeRow, type.help.first);
  writeAt(console, typeHelpColumn, typeRow + 1, type.help.second);
  writeAt(console, headingColumn, lockNoticeRow, state.lockNotice.prefix(lockNoticeWidth));

  switch (type.editor) {
    case FieldEditor::numberEntry:
      drawNumberField(console, state);
      break;
    case FieldEditor::referenceEntry:
      drawReferenceField(console, state);
      break;
    case FieldEditor::flagList:
    case FieldEditor::nameList:
    case FieldEditor::unitList:
    case FieldEditor::none:
      drawChoiceList(console, state);
      break;
  }
}

}  // namespace tabulith
