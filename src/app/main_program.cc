#include "app/main_program.h"

#include <optional>
#include <string>

#include "app/key_dispatch.h"
#include "base/message.h"
#include "console/key_press.h"
#include "schema/field_values.h"
#include "schema/signature_check.h"
#include "screen/screen_layout.h"
#include "screen/whole_screen.h"
#include "target/target_file.h"

namespace tabulith {

namespace {

constexpr uint8_t headerLine = 205;
constexpr int titleColumn = 3;
constexpr int creditColumn = 65;
// Where the start-up writes why the file cannot be edited.
constexpr int startMessageRow = workAreaFirstRow;

// `refusal` gets the reason a file of the wrong version is refused. A
// failed file operation ends the key loop, and the run with it (the report
// follows once the console is given back).
int runOnOpenTarget(Console& console, TargetFile& target, EditorState& state, const Text& name, std::string& refusal) {
  const SignatureCheck signature = checkSignature(target);
  if (target.failed()) return exitFailed;
  if (!signature.matches) {
    refusal = signature.report(name);
    console.moveCursor(1, startMessageRow);
    console.writeText("Invalid \"DUNE2.EXE\" file.");
    console.endLine();
    console.writeText("This program only works on the 1.07 version of Dune II.");
    console.endLine();
    console.readKey();
    return exitRefused;
  }
  {
    auto joined = joinDisplayReads(target);
    if (target.failed()) return exitFailed;
    buildInitialScreen(console, target, state);
  }
  // Where a failure of the file ends the program: no key is read, and
  // nothing drawn, after it.
  while (!target.failed()) {
    const KeyPress key = readKeyPress(console);
    KeyOutcome outcome;
    {
      // What one key shows is read in one window: the tables and the texts
      // they point to, in at most three reads. A key of the number entry
      // reads nothing before it acts, and what it ends reads in windows of
      // its own.
      std::optional<TargetFile::JoinedReads> joined;
      if (!state.entryOpen()) joined.emplace(joinDisplayReads(target));
      outcome = dispatchKey(state, target, key);
    }
    if (outcome == KeyOutcome::quit || target.failed()) break;
    if (outcome == KeyOutcome::handled) drawScreen(console, state);
  }
  if (target.failed()) return exitFailed;
  return target.closeTarget() ? exitDone : exitFailed;
}

}  // namespace

void drawHeaderBar(Console& console) {
  console.moveCursor(1, 1);
  for (int i = 0; i < Console::columns; ++i) console.writeChar(headerLine);
  console.moveCursor(titleColumn, 1);
  console.writeText(Text(" ") + programTitle + " " + programVersion + " ");
  console.moveCursor(creditColumn, 1);
  console.writeText(Text(" ") + creditText + " ");
}

void buildInitialScreen(Console& console, TargetFile& target, EditorState& state) {
  for (int row = 1; row <= Console::rows; ++row) {
    console.moveCursor(1, row);
    console.clearToLineEnd();
  }
  drawHeaderBar(console);
  const bool readOnly = state.readOnly;
  state = startingState(target);
  state.readOnly = readOnly;
  // A failed read leaves nothing of the file on the screen above the report.
  if (target.failed()) return;
  drawScreen(console, state);
}

int runProgram(Console& console, FileOpener& opener, std::ostream& errors, const Text& name, bool readOnly) {
  TargetFile target;
  EditorState state;
  state.readOnly = readOnly;
  return runSession(console, target, state, opener, errors, name);
}

int runSession(Console& console, TargetFile& target, EditorState& state, FileOpener& opener, std::ostream& errors,
               const Text& name) {
  int status = exitRefused;
  std::string refusal;  // why the file is refused, for once the terminal is back
  console.moveCursor(1, 2);
  console.clearToLineEnd();
  drawHeaderBar(console);
  console.moveCursor(1, startMessageRow);
  if (const std::optional<OpenFailure> failure = target.openTarget(opener, name)) {
    refusal = failure->report(name);
    if (!state.readOnly &&
        (failure->refusal == OpenRefusal::noWritePermission || failure->refusal == OpenRefusal::readOnlyFileSystem ||
         failure->refusal == OpenRefusal::permissionDenied)) {
      refusal +=
          std::string("\n") + std::string(messagePrefix) + "tabulith --read-only opens it to look, writing nothing";
    }
    console.writeText(Text("Error opening \"") + name + "\".");
    console.endLine();
    console.readKey();
  } else {
    status = runOnOpenTarget(console, target, state, name, refusal);
  }
  console.finish();
  if (const std::optional<FileFailure>& failure = target.failure()) {
    errors << failure->report(name) << '\n';
    return exitFailed;
  }
  if (!refusal.empty()) errors << refusal << '\n';
  return status;
}

}  // namespace tabulith
