#include "editors/edit_panel.h"

#include "console/key_codes.h"
#include "editors/choice_lists.h"
#include "editors/lock_notice.h"
#include "editors/number_entry.h"
#include "editors/reference_editor.h"
#include "schema/field_codec.h"
#include "schema/field_values.h"

namespace tabulith {

namespace {

// The editor of a number field, a number entry: the stored number is the
// old value and the entry line's first text.
void openNumberField(EditorState& state, TargetFile& target) {
  NumberEntry& entry = state.entry;
  entry.oldValue = formatFieldValue(target, state.activeFields(), state.selectedAddress());
  entry.range = state.selectedType().range;
  entry.typed = entry.oldValue;
}

FileResult writeNumberField(const EditorState& state, TargetFile& target, int32_t value) {
  const FieldAddress address = state.selectedAddress();
  StoredValue number;
  number.number = value;
  return writeStored(target, state.activeFields()[address.field].type, address, number);
}

// A key for the open number entry of a number or reference field. What
// waits for any key (a refused number's message, a reference's preview)
// ends with the 0 that a key without a character starts with, so that key's
// scan code goes on to the field list.
EditorNext handleEntryKey(EditorState& state, TargetFile& target, KeyPress key) {
  NumberEntry& entry = state.entry;
  switch (entry.stage) {
    case NumberEntry::Stage::typing: {
      if (key.code == keyEscape) return EditorNext::closes;
      if (key.code != keyEnter) {
        return typeIntoEntry(entry.typed, entry.range, key.code) ? EditorNext::stays : EditorNext::ignored;
      }
      const EnteredNumber number = enteredNumber(entry.typed, entry.range);
      if (number.check != RangeCheck::inside) {
        entry.stage = NumberEntry::Stage::refused;
        entry.refusal = number.check;
        return EditorNext::stays;
      }
      if (state.selectedEditor() == FieldEditor::referenceEntry) {
        previewReference(state, target, number.value);
        return EditorNext::stays;
      }
      // Refused for a lock, the entry stays as it is, to be confirmed again.
      if (readOnlyRefused(state)) return EditorNext::stays;
      if (lockRefused(state, target, writeNumberField(state, target, number.value))) return EditorNext::stays;
      return EditorNext::closes;
    }
    case NumberEntry::Stage::refused:  // any key dismisses the message
      return key.scanCode ? EditorNext::closesBeforeScanCode : EditorNext::closes;
    case NumberEntry::Stage::confirming:
      if (key.scanCode) return EditorNext::closesBeforeScanCode;
      // A refused save stays on the preview.
      if ((key.code == keyEnter || key.code == keySpace) &&
          (readOnlyRefused(state) || lockRefused(state, target, saveReference(state, target)))) {
        return EditorNext::stays;
      }
      return EditorNext::closes;
  }
  return EditorNext::ignored;
}

}  // namespace

void openEditPanel(EditorState& state, TargetFile& target) {
  // One row until the editor gives the panel its own size.
  state.list(Panel::edit) = ListState{0, 0, 1, 1};
  buildChoiceList(state, target);
  state.entry = NumberEntry{};
  switch (state.selectedEditor()) {
    case FieldEditor::numberEntry:
      state.list(Panel::edit) = ListState{0, 0, 2, 2};
      openNumberField(state, target);
      break;
    case FieldEditor::referenceEntry:
      state.list(Panel::edit) = ListState{0, 0, 2, 2};
      openReferenceField(state, target);
      break;
    case FieldEditor::flagList:
    case FieldEditor::nameList:
    case FieldEditor::unitList:
      startChoiceList(state, target);
      break;
    case FieldEditor::none:
      break;
  }
}

EditorNext handleEditKey(EditorState& state, TargetFile& target, KeyPress key) {
  if (state.entryOpen()) return handleEntryKey(state, target, key);
  if (key.code == keyEscape) return EditorNext::closes;
  return handleChoiceListKey(state, target, key.code);
}

}  // namespace tabulith
