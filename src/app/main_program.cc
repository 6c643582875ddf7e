#include "app/main_program.h"

#include <array>
#include <optional>
#include <string>

#include "app/key_dispatch.h"
#include "editors/edit_panel.h"
#include "schema/field_values.h"
#include "schema/section_catalog.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"
#include "target/signature_check.h"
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
int runOnOpenTarget(RunState& state, const Text& name, std::string& refusal) {
  Console& console = state.console;
  const SignatureCheck signature = checkSignature(state.target);
  if (state.target.failed()) return exitFailed;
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
    auto joined = joinDisplayReads(state.target);
    buildInitialScreen(state);
  }
  // Where a failure of the file ends the program: no key is read, and
  // nothing drawn, after it.
  while (!state.target.failed()) {
    const uint8_t key = console.readKey();
    KeyOutcome outcome;
    {
      // What one key shows is read in one window: the tables and the texts
      // they point to, in at most three reads. A 0 only says that a scan
      // code follows, and shows nothing. A key of the number entry reads
      // nothing before it acts, and what it ends reads in windows of its own.
      std::optional<TargetFile::JoinedReads> joined;
      if (key != 0 && !state.entryOpen()) joined.emplace(joinDisplayReads(state.target));
      outcome = dispatchKey(state, key);
    }
    if (outcome == KeyOutcome::quit || state.target.failed()) break;
    if (outcome == KeyOutcome::handled) drawScreen(state);
  }
  if (state.target.failed()) return exitFailed;
  return state.target.closeTarget() ? exitDone : exitFailed;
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

void drawScreen(const RunState& state) {
  drawLists(state);
  if (state.currentPanel == Panel::edit) drawEditPanel(state);
}

void buildInitialScreen(RunState& state) {
  Console& console = state.console;
  for (int row = 1; row <= Console::rows; ++row) {
    console.moveCursor(1, row);
    console.clearToLineEnd();
  }
  drawHeaderBar(console);
  state.currentPanel = Panel::sections;
  const SectionDef& units = sectionTable[unitsSection];
  const std::array<int32_t, panelCount> itemCounts = {sectionCount, units.recordCount, units.fieldCount, 1};
  for (int32_t panel = 0; panel < panelCount; ++panel) {
    state.lists[panel] = ListState{0, 0, panelLayouts[panel].rows, itemCounts[panel]};
  }
  loadSection(state);
  readFieldValues(state);
  drawScreen(state);
}

int runProgram(Console& console, FileOpener& opener, std::ostream& errors, const Text& name) {
  TargetFile target;
  RunState state(console, target);
  return runSession(state, opener, errors, name);
}

int runSession(RunState& state, FileOpener& opener, std::ostream& errors, const Text& name) {
  Console& console = state.console;
  TargetFile& target = state.target;
  int status = exitRefused;
  std::string refusal;  // why the file is refused, for once the terminal is back
  console.moveCursor(1, 2);
  console.clearToLineEnd();
  drawHeaderBar(console);
  console.moveCursor(1, startMessageRow);
  if (const std::optional<OpenFailure> failure = target.openTarget(opener, name)) {
    refusal = failure->report(name);
    console.writeText(Text("Error opening \"") + name + "\".");
    console.endLine();
    console.readKey();
  } else {
    status = runOnOpenTarget(state, name, refusal);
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
