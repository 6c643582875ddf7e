#pragma once

#include <ostream>

#include "base/exit_status.h"
#include "base/version.h"
#include "console/console.h"
#include "model/editor_state.h"
#include "schema/game_file.h"
#include "target/file_io.h"

namespace tabulith {

inline constexpr Text programTitle = "Tabulith";
// Fits columns 66 to 79 of the header bar.
inline constexpr Text creditText = "table editor";

// A run ends with exitDone when the user pressed Esc, exitRefused when
// DUNE2.EXE is missing, locked, read-only or not version 1.07, exitFailed
// when a file operation failed while editing (base/exit_status.h).

// Row 1: a double line with the program's name and version and the credit.
void drawHeaderBar(Console& console);
// Clears the screen, draws the header bar, puts `state` at its start (the
// four list positions, the Units section loaded from `target`) and draws the
// three lists.
void buildInitialScreen(Console& console, TargetFile& target, EditorState& state);

// The whole program on `console`: opens `name` (DUNE2.EXE unless the command
// line named another file) through `opener`, checks that it is version 1.07
// and runs the key loop until Esc. The console is finished on every way
// out; why the file was refused, or which file operation failed, goes to
// `errors` once the console is given back. Returns the exit status. With
// `readOnly` (the opener then opens for reading only) no change is written.
int runProgram(Console& console, FileOpener& opener, std::ostream& errors, const Text& name = targetFileName,
               bool readOnly = false);
// The same on a target file and a state the caller holds (and may watch
// between keys); the target file must not be open yet. A state with
// readOnly set keeps it.
int runSession(Console& console, TargetFile& target, EditorState& state, FileOpener& opener, std::ostream& errors,
               const Text& name = targetFileName);

}  // namespace tabulith
