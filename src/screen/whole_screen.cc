/*
 * Draws the lists first, so that an open edit panel lands on top of them.
 */
#include "screen/whole_screen.h"

#include "screen/edit_panel_view.h"
#include "screen/list_panels.h"

namespace tabulith {

void drawScreen(Console& console, const EditorState& state) {
  drawLists(console, state);
  if (state.currentPanel == Panel::edit) drawEditPanel(console, state);
}

}  // namespace tabulith
