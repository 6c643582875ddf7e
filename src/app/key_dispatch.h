#pragma once

#include <cstdint>

#include "console/key_press.h"
#include "model/editor_state.h"
#include "target/target_file.h"

namespace tabulith {

// What one key did to the run.
enum class KeyOutcome : uint8_t {
  ignored,  // nothing: the screen stays as it is
  handled,  // the state changed, or may have (the file was read again)
  quit,     // the program is to end
};

// What one key does to the state, by the focused panel: the open edit panel
// gives it to its editor and closes when the editor is done (Esc included);
// on the three lists Esc ends the program, Enter or Space on the field list
// opens the edit panel, Left and Right change the focus and the movement
// keys move the focused list. A key is taken by its code, with or without
// the prefix of a key without a character, so the capital letters act as
// the cursor keys whose scan codes they share; only what waits for any key
// tells the two apart (editor_next.h). Any other key does nothing. After a
// key that changed the lists or opened or closed the edit panel, the value
// texts of the field list are read again from `target`: the one place they
// are read while the program runs. Behind an open editor the lists stay as
// it found them.
KeyOutcome dispatchKey(EditorState& state, TargetFile& target, KeyPress key);

}  // namespace tabulith
