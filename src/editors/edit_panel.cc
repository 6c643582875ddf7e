#include "editors/edit_panel.h"

#include "console/key_codes.h"
#include "editors/choice_lists.h"
#include "editors/number_entry.h"
#include "editors/reference_editor.h"
#include "schema/field_values.h"
#include "screen/list_panels.h"

namespace tabulith {

namespace {

// The editor of a number field, a number entry: the stored number is the
// old value and the entry line's first text.
void openNumberField(RunState& state) {
  NumberEntry& entry = state.entry;
  entry.oldValue = formatFieldValue(state.target, state.activeFields(), state.selectedAddress());
  entry.range = fieldTypeInfo(state.activeFields()[state.selectedField()].type).range;
  entry.typed = entry.oldValue;
}

FileResult writeNumberField(RunState& state, int32_t value) {
  const FieldAddress address = state.selectedAddress();
  const int32_t offset = fieldFileOffset(address);
  if (fieldSize(state.activeFields()[address.field].type) == 1) {
    return state.target.writeByteAt(offset, static_cast<uint8_t>(value & 0xFF));
  }
  return state.target.writeWordAt(offset, value);
}

// "Not written: locked by process 42 (python3)": the holder's name in
// printable ASCII only, as it comes from another program.
Text lockNoticeText(const LockRefusal& refusal) {
  if (!refusal.holder) return "Not written: locked by another program";
  Text text = Text("Not written: locked by process ") + intToText(static_cast<int32_t>(refusal.holder->pid));
  if (!refusal.holder->name.empty()) {
    text += " (";
    for (char byte : refusal.holder->name) {
      const auto code = static_cast<uint8_t>(byte);
      text.append(code >= 0x20 && code < 0x7F ? code : uint8_t{'?'});
    }
    text += ")";
  }
  return text.prefix(lockNoticeWidth);
}

void drawNumberField(const RunState& state) {
  const FieldType type = state.activeFields()[state.selectedField()].type;
  writeAt(state.console, headingColumn, oldValueRow(type), Text("Old value : ") + state.entry.oldValue);
  drawEntryLine(state);
}

// A key for the open number entry of a number or reference field. False
// for a key that changes nothing.
bool handleEntryKey(RunState& state, uint8_t key) {
  NumberEntry& entry = state.entry;
  switch (entry.stage) {
    case NumberEntry::Stage::typing: {
      if (key != keyEnter) return typeIntoEntry(entry.typed, entry.range, key);
      const EnteredNumber number = enteredNumber(entry.typed, entry.range);
      if (number.check != RangeCheck::inside) {
        entry.stage = NumberEntry::Stage::refused;
        entry.refusal = number.check;
      } else if (state.selectedEditor() == FieldEditor::referenceEntry) {
        previewReference(state, number.value);
      } else if (!lockRefused(state, writeNumberField(state, number.value))) {
        closeEditPanel(state);
      }
      return true;
    }
    case NumberEntry::Stage::refused:  // any key dismisses the message
      closeEditPanel(state);
      return true;
    case NumberEntry::Stage::confirming:
      // A refused save stays on the preview.
      if ((key == keyEnter || key == keySpace) && lockRefused(state, saveReference(state))) return true;
      closeEditPanel(state);
      return true;
  }
  return false;
}

}  // namespace

int32_t oldValueRow(FieldType type) { return typeRow + (fieldTypeInfo(type).help.hasSecondLine() ? 2 : 1); }

void openEditPanel(RunState& state) {
  // One row until the editor gives the panel its own size.
  state.list(Panel::edit) = ListState{0, 0, 1, 1};
  buildChoiceList(state);
  state.entry = NumberEntry{};
  switch (state.selectedEditor()) {
    case FieldEditor::numberEntry:
      state.list(Panel::edit) = ListState{0, 0, 2, 2};
      openNumberField(state);
      break;
    case FieldEditor::referenceEntry:
      state.list(Panel::edit) = ListState{0, 0, 2, 2};
      openReferenceField(state);
      break;
    case FieldEditor::flagList:
    case FieldEditor::nameList:
    case FieldEditor::unitList:
      startChoiceList(state);
      break;
    case FieldEditor::none:
      break;
  }
}

bool lockRefused(RunState& state, FileResult result) {
  if (!result.refusedForLock()) return false;
  state.lockNotice = lockNoticeText(state.target.lockRefusal());
  return true;
}

void closeEditPanel(RunState& state) {
  ListState& list = state.list(Panel::edit);
  list.cursorRow = 0;
  list.topIndex = 0;
  state.currentPanel = Panel::fields;
  readFieldValues(state);
}

bool handleEditKey(RunState& state, uint8_t key) {
  return state.entryOpen() ? handleEntryKey(state, key) : handleChoiceListKey(state, key);
}

void drawEditPanel(const RunState& state) {
  Console& console = state.console;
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
  writeAt(console, headingColumn, lockNoticeRow, state.lockNotice);

  switch (type.editor) {
    case FieldEditor::numberEntry:
      drawNumberField(state);
      break;
    case FieldEditor::referenceEntry:
      drawReferenceField(state);
      break;
    case FieldEditor::flagList:
    case FieldEditor::nameList:
    case FieldEditor::unitList:
    case FieldEditor::none:
      drawChoiceList(state);
      break;
  }
}

}  // namespace tabulith
