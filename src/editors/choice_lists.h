#pragma once

#include <cstdint>

#include "editors/editor_next.h"
#include "model/editor_state.h"
#include "target/target_file.h"

namespace tabulith {

// Six visible rows for every choice list.
inline constexpr int32_t choiceWindowRows = 6;

// Rebuilds the lines of the selected field's list from `target`, with the
// edit panel's item count. For a field that has no list the lines are left
// as they were.
void buildChoiceList(EditorState& state, TargetFile& target);
// Once the list is built: the cursor on the stored value's line of a name or
// unit list, and the list built again; a flag list stays on its first line.
void startChoiceList(EditorState& state, TargetFile& target);
// A key code in an open list, Esc excepted (which closes it): a movement key
// moves its cursor, Space toggles a flag (written at once), Space or Enter on
// a name or unit list writes the chosen value and closes it, Enter closes a
// flag list. Any other code does nothing.
EditorNext handleChoiceListKey(EditorState& state, TargetFile& target, uint8_t key);

}  // namespace tabulith
