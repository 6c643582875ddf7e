#include "app/key_dispatch.h"

#include "console/key_codes.h"
#include "editors/edit_panel.h"
#include "screen/list_panels.h"

namespace tabulith {

namespace {

KeyOutcome dispatchToPanel(RunState& state, uint8_t key) {
  if (key == keyEscape) {
    // Whatever the edit panel's editor was doing, Esc closes it and writes
    // nothing; on the lists it ends the program.
    if (state.currentPanel != Panel::edit) return KeyOutcome::quit;
    closeEditPanel(state);
  } else if (state.currentPanel == Panel::edit) {
    if (!handleEditKey(state, key)) return KeyOutcome::ignored;
  } else if (state.currentPanel == Panel::fields && (key == keyEnter || key == keySpace)) {
    // The lists the panel opens over show the values as they are now.
    readFieldValues(state);
    state.currentPanel = Panel::edit;
    openEditPanel(state);
  } else if (key == keyRight) {
    switchToNextPanel(state);
  } else if (key == keyLeft) {
    switchToPreviousPanel(state);
  } else if (!handleListKey(state, key)) {
    return KeyOutcome::ignored;
  }
  return KeyOutcome::handled;
}

}  // namespace

KeyOutcome dispatchKey(RunState& state, uint8_t key) {
  // The notice of a refused write lasts until the next key, whatever that
  // does: the screen is drawn again without it.
  const bool noticeShown = !state.lockNotice.empty();
  state.lockNotice = Text();
  const KeyOutcome outcome = dispatchToPanel(state, key);
  return outcome == KeyOutcome::ignored && noticeShown ? KeyOutcome::handled : outcome;
}

}  // namespace tabulith
