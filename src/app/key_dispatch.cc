#include "app/key_dispatch.h"

#include "console/key_codes.h"
#include "editors/edit_panel.h"

namespace tabulith {

namespace {

// A movement key code on the focused one of the three lists (moveForKey): a
// move in the section list loads that section and puts the other two lists
// back at their first items, even when the cursor could not move. False for
// a code that is no movement key.
bool moveFocusedList(EditorState& state, TargetFile& target, uint8_t key) {
  if (!moveForKey(state.currentList(), key)) return false;
  if (state.currentPanel == Panel::sections) {
    loadSection(state, target);
    for (Panel panel : {Panel::records, Panel::fields}) {
      state.list(panel).topIndex = 0;
      state.list(panel).cursorRow = 0;
    }
  }
  return true;
}

// Focus to the next (step 1) or previous (step listPanelCount - 1) of the
// three lists, round.
void moveFocus(EditorState& state, size_t step) {
  state.currentPanel = listPanels[(indexOf(state.currentPanel) + step) % listPanelCount];
}

// A key code on the three lists.
KeyOutcome listKey(EditorState& state, TargetFile& target, uint8_t key) {
  if (key == keyEscape) return KeyOutcome::quit;
  if (state.currentPanel == Panel::fields && (key == keyEnter || key == keySpace)) {
    state.currentPanel = Panel::edit;
    openEditPanel(state, target);
  } else if (key == keyRight) {
    moveFocus(state, 1);
  } else if (key == keyLeft) {
    moveFocus(state, listPanelCount - 1);
  } else if (!moveFocusedList(state, target, key)) {
    return KeyOutcome::ignored;
  }
  return KeyOutcome::handled;
}

// The key on the focused panel, and the field values read again after it
// when it changed the lists or opened or closed the edit panel.
KeyOutcome dispatchToPanel(EditorState& state, TargetFile& target, KeyPress key) {
  if (state.currentPanel == Panel::edit) {
    const EditorNext next = handleEditKey(state, target, key);
    if (next == EditorNext::ignored) return KeyOutcome::ignored;
    if (next == EditorNext::stays) return KeyOutcome::handled;
    closeEditPanel(state);
    if (next == EditorNext::closesBeforeScanCode && listKey(state, target, key.code) == KeyOutcome::quit) {
      return KeyOutcome::quit;
    }
  } else if (const KeyOutcome outcome = listKey(state, target, key.code); outcome != KeyOutcome::handled) {
    return outcome;
  }
  readFieldValues(state, target);
  return KeyOutcome::handled;
}

}  // namespace

KeyOutcome dispatchKey(EditorState& state, TargetFile& target, KeyPress key) {
  // The notice of a refused write lasts until the next key, whatever that
  // does: the screen is drawn again without it.
  const bool noticeShown = !state.lockNotice.empty();
  state.lockNotice = Text();
  const KeyOutcome outcome = dispatchToPanel(state, target, key);
  return outcome == KeyOutcome::ignored && noticeShown ? KeyOutcome::handled : outcome;
}

}  // namespace tabulith
