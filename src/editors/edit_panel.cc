#include "editors/edit_panel.h"

#include "editors/choice_lists.h"
#include "editors/number_entry.h"
#include "editors/reference_editor.h"
#include "schema/field_values.h"
#include "screen/list_panels.h"

namespace tabulith {

int32_t oldValueRow(FieldType type) { return typeRow + (fieldTypeInfo(type).help.hasSecondLine() ? 2 : 1); }

void openEditPanel(RunState& state) {
  Console& console = state.console;
  const FieldAddress address = state.selectedAddress();
  const FieldDef& def = state.activeFields()[address.field];
  const FieldTypeInfo& type = fieldTypeInfo(def.type);

  // The edit panel has the keyboard: its frame is the double one.
  state.editPanelDrawn = true;
  drawPanelFrame(console, FieldsPanel, false);
  drawPanelFrame(console, EditPanel, true);
  writeAt(console, headingColumn, recordRow, Text("Section   : ") + state.recordNames[address.record]);
  writeAt(console, headingColumn, fieldRow, Text("Option    : ") + def.name);
  writeAt(console, headingColumn, typeRow, "Data type : ");
  writeAt(console, typeHelpColumn, typeRow, type.help.first);
  writeAt(console, typeHelpColumn, typeRow + 1, type.help.second);

  // One row until the editor gives the panel its own size.
  state.list(EditPanel) = ListState{0, 0, 1, 1};
  drawChoiceList(state);

  switch (type.editor) {
    case FieldEditor::numberEntry:
      editNumberField(state, address, type.range);
      break;
    case FieldEditor::referenceEntry:
      editReferenceField(state, address);
      break;
    case FieldEditor::flagList:
    case FieldEditor::nameList:
    case FieldEditor::unitList:
      startChoiceList(state, address);
      break;
    case FieldEditor::none:
      break;
  }

  if (state.currentPanel != EditPanel) redrawAll(state);
}

void editNumberField(RunState& state, FieldAddress address, NumberRange range) {
  Console& console = state.console;
  ListState& editList = state.list(EditPanel);
  editList.windowRows = 2;
  editList.itemCount = 2;

  const FieldType type = state.activeFields()[address.field].type;
  Text oldValue = formatFieldValue(state.target, state.activeFields(), address);
  writeAt(console, headingColumn, oldValueRow(type), Text("Old value : ") + oldValue);
  writeAt(console, entryColumn, entryRow, entryLine);
  drawCursorMarkers(console, EditPanel, editList);
  console.moveCursor(entryColumn, entryRow);
  const NumberOutcome outcome = readNumber(console, oldValue, range);
  console.moveCursor(refusalColumn, entryRow);

  if (outcome.kind == NumberOutcome::confirmed) {
    int32_t offset = fieldFileOffset(address);
    if (fieldSize(type) == 1) {
      state.target.writeByteAt(offset, static_cast<uint8_t>(outcome.value & 0xFF));
    } else {
      state.target.writeWordAt(offset, outcome.value);
    }
  } else {
    showRefusal(console, outcome.kind);
  }
  parkCursor(console);
  state.currentPanel = FieldsPanel;
}

}  // namespace tabulith
