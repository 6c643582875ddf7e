#pragma once

#include "model/editor_state.h"
#include "target/file_result.h"
#include "target/target_file.h"

namespace tabulith {

// When `result` is a write refused for another program's lock: the notice
// of it in the state, naming the holder where the system says, and true
// (the editor then stays as it was, to be confirmed again or left). False
// otherwise.
bool lockRefused(EditorState& state, const TargetFile& target, FileResult result);
// When the file is open read-only: the notice that a change is not written,
// and true (the caller then writes nothing and stays as it was).
bool readOnlyRefused(EditorState& state);

}  // namespace tabulith
