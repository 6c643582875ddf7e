#include "app/key_dispatch.h"

#include "console/key_codes.h"
#include "editors/edit_panel.h"
#include "screen/list_panels.h"

namespace tabulith {

bool dispatchKey(RunState& state, uint8_t key) {
  if (key == keyEscape) {
    // Whatever the edit panel's editor was doing, Esc closes it and writes
    // nothing; on the lists it ends the program.
    if (state.currentPanel != EditPanel) return false;
    closeEditPanel(state);
  } else if (state.currentPanel == EditPanel) {
    handleEditKey(state, key);
  } else if (state.currentPanel == FieldsPanel && (key == keyEnter || key == keySpace)) {
    // The lists the panel opens over show the values as they are now.
    readFieldValues(state);
    state.currentPanel = EditPanel;
    openEditPanel(state);
  } else if (key == keyRight) {
    switchToNextPanel(state);
  } else if (key == keyLeft) {
    switchToPreviousPanel(state);
  } else {
    handleListKey(state, key);
  }
  return true;
}

}  // namespace tabulith
