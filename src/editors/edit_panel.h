#pragma once

#include "console/key_press.h"
#include "editors/editor_next.h"
#include "model/editor_state.h"
#include "target/target_file.h"

namespace tabulith {

// Opens the edit panel, which has been given the keyboard, on the field
// under the field list's cursor: its editor reads what it starts from out
// of `target` (the lines of a choice list, the old value of a number entry).
void openEditPanel(EditorState& state, TargetFile& target);
// A key for the open edit panel, to its choice list or its number entry;
// Esc leaves either unwritten. Returns whether the panel stays open.
EditorNext handleEditKey(EditorState& state, TargetFile& target, KeyPress key);

}  // namespace tabulith
