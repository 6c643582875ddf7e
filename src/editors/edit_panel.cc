#include "editors/edit_panel.h"

#include "editors/choice_lists.h"
#include "editors/number_entry.h"
#include "editors/reference_editor.h"
#include "schema/field_values.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"

namespace tabulith {

namespace {

constexpr int messageOffset = 32;  // from x1 of the edit panel

void writeAt(RunState& state, int32_t x, int32_t y, const Text& text) {
  state.console.moveCursor(x, y);
  state.console.writeText(text);
}

}  // namespace

int32_t oldValueRow(FieldType type) {
  const PanelRect& rect = panelRects[EditPanel];
  return fieldTypeInfo(type).help.hasSecondLine() ? rect.y1 - 2 : rect.y1 - 3;
}

void openEditPanel(RunState& state) {
  const int32_t section = state.selectedSection();
  const int32_t entry = state.selectedEntry();
  const int32_t field = state.selectedField();
  const FieldDef& def = state.activeFields[field];
  const PanelRect& rect = panelRects[EditPanel];

  drawPanelFrame(state, OptionPanel);
  drawPanelFrame(state, state.currentPanel);
  writeAt(state, rect.x1, rect.y1 - 6, Text("Section   : ") + state.entryNames[entry]);
  writeAt(state, rect.x1, rect.y1 - 5, Text("Option    : ") + def.name);
  writeAt(state, rect.x1, rect.y1 - 4, "Data type : ");
  const TypeHelpLines& help = fieldTypeInfo(def.type).help;
  writeAt(state, rect.x1 + 12, rect.y1 - 4, help.first);
  writeAt(state, rect.x1 + 12, rect.y1 - 3, help.second);

  state.list(EditPanel) = ListState{};
  drawPanelContents(state, state.currentPanel);

  const FieldTypeInfo& type = fieldTypeInfo(def.type);
  switch (type.editor) {
    case FieldEditor::numberEntry:
      editNumberField(state, section, entry, field, type.range.minimum, type.range.maximum);
      break;
    case FieldEditor::referenceEntry:
      editReferenceField(state, section, entry, field);
      break;
    case FieldEditor::nameList:
      startChoiceList(state, section, entry, field);
      break;
    case FieldEditor::unitList:
      startUnitChoiceList(state, section, entry, field);
      break;
    case FieldEditor::flagList:  // the list stays as drawn
    case FieldEditor::none:
      break;
  }

  if (state.currentPanel != EditPanel) redrawAll(state);
}

void editNumberField(RunState& state, int32_t section, int32_t entry, int32_t field, int32_t minimum,
                     int32_t maximum) {
  const PanelRect& rect = panelRects[EditPanel];
  ListState& editList = state.list(EditPanel);
  editList.windowLast = 1;
  editList.lastIndex = 1;

  const FieldType type = state.activeFields[field].type;
  Text oldValue = formatFieldValue(state.target, state.activeFields, section, entry, field);
  writeAt(state, rect.x1, oldValueRow(type), Text("Old value : ") + oldValue);
  writeAt(state, rect.x1 + 2, rect.y1, entryLine);
  drawCursorMarkers(state, state.currentPanel);
  state.console.moveCursor(rect.x1 + 2, rect.y1);
  int32_t number = readNumber(state, oldValue, minimum, maximum);
  state.console.moveCursor(rect.x1 + messageOffset, rect.y1);

  if (state.editMessage.empty()) {
    int32_t offset = fieldFileOffset(section, entry, field);
    if (fieldSize(type) == 1) {
      state.target.writeByteAt(offset, static_cast<uint8_t>(number & 0xFF));
    } else {
      state.target.writeWordAt(offset, number);
    }
  } else if (!(state.editMessage == canceledMessage)) {
    state.console.writeText(state.editMessage);
    state.console.readKey();
  }
  parkCursor(state);
  state.currentPanel = OptionPanel;
}

}  // namespace tabulith
