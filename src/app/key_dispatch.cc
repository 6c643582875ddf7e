#include "app/key_dispatch.h"

#include "console/key_codes.h"
#include "editors/choice_lists.h"
#include "editors/edit_panel.h"
#include "screen/list_panels.h"

namespace tabulith {

bool dispatchKey(RunState& state, uint8_t key) {
  if (state.currentPanel == EditPanel) {
    handleChoiceListKey(state, key);
  } else if (key == keyEscape) {
    return false;
  } else if (state.currentPanel == FieldsPanel && (key == keyEnter || key == keySpace)) {
    redrawLists(state, FieldsPanel);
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
