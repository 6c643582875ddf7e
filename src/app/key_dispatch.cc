#include "app/key_dispatch.h"

#include "console/key_codes.h"
#include "editors/choice_lists.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"

namespace tabulith {

void dispatchKey(RunState& state) {
  const uint8_t key = state.currentKey;
  const bool editing = state.currentPanel == EditPanel;
  const ListState& list = state.currentList();

  if (key == keyEscape && !editing) {
    state.currentKey = stopKey;
  } else if (state.currentPanel == OptionPanel && (key == keyEnter || key == keySpace)) {
    redrawAll(state);
    state.currentPanel = EditPanel;
    refreshScreen(state);
  } else if (key == keyRight && !editing) {
    switchToNextPanel(state);
  } else if (key == keyLeft && !editing) {
    switchToPreviousPanel(state);
  } else if (key == keyDown) {
    handleMoveDown(state, 1);
  } else if (key == keyUp) {
    handleMoveUp(state, 1);
  } else if (key == keyPageDown) {
    handleMoveDown(state, list.windowLast);
  } else if (key == keyPageUp) {
    handleMoveUp(state, list.windowLast);
  } else if (key == keyEnd) {
    handleMoveDown(state, list.lastIndex);
  } else if (key == keyHome) {
    handleMoveUp(state, list.lastIndex);
  } else if (editing && key == keyEscape) {
    state.list(EditPanel).cursorRow = 0;
    state.list(EditPanel).topIndex = 0;
    state.currentPanel = OptionPanel;
    redrawAll(state);
  } else if (editing && (key == keySpace || key == keyEnter)) {
    applyChoice(state);
  } else {
    state.currentKey = 0;
  }
}

}  // namespace tabulith
