#include "app/main_program.h"

#include <optional>
#include <string>

#include "console/key_codes.h"
#include "app/key_dispatch.h"
#include "app/signature_check.h"
#include "schema/section_catalog.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"
#include "target/target_file.h"

namespace tabulith {

namespace {

constexpr uint8_t headerLine = 205;

// `refusal` gets the reason a file of the wrong version is refused.
int runOnOpenTarget(RunState& state, const Text& name, std::string& refusal) {
  Console& console = state.console;
  if (const SignatureCheck signature = checkSignature(state.target); !signature.matches) {
    refusal = signature.report(name);
    console.moveCursor(1, 3);
    console.writeText("Invalid \"DUNE2.EXE\" file.");
    console.endLine();
    console.writeText("This program only works on the 1.07 version of Dune II.");
    console.endLine();
    console.readKey();
    return exitStartFailure;
  }
  buildInitialScreen(state);
  refreshScreen(state);
  state.currentKey = 0;
  while (state.currentKey != stopKey) {
    state.currentKey = console.readKey();
    parkCursor(state);
    dispatchKey(state);
  }
  state.target.closeTarget();
  return exitQuit;
}

}  // namespace

void drawHeaderBar(RunState& state) {
  Console& console = state.console;
  console.moveCursor(1, 1);
  for (int i = 0; i < Console::columns; ++i) console.writeChar(headerLine);
  console.moveCursor(3, 1);
  console.writeText(Text(" ") + programTitle + " " + programVersion + " ");
  console.moveCursor(65, 1);
  console.writeText(Text(" ") + creditText + " ");
}

void buildInitialScreen(RunState& state) {
  for (int row = 1; row <= Console::rows; ++row) {
    state.console.moveCursor(1, row);
    state.console.clearToLineEnd();
  }
  drawHeaderBar(state);
  state.currentPanel = SectionPanel;
  state.list(SectionPanel).lastIndex = lastSection;
  state.list(EntryPanel).lastIndex = sectionTable[unitsSection].lastEntry;
  state.list(OptionPanel).lastIndex = sectionTable[unitsSection].lastField;
  state.list(EditPanel).lastIndex = 0;
  for (int32_t panel = SectionPanel; panel <= EditPanel; ++panel) {
    ListState& list = state.listState[panel];
    list.cursorRow = 0;
    list.topIndex = 0;
    list.windowLast = panelRects[panel].y2 - panelRects[panel].y1;
    drawCursorMarkers(state, panel);
  }
  loadSection(state);
  for (int32_t panel = SectionPanel; panel <= OptionPanel; ++panel) drawPanelContents(state, panel);
}

int runProgram(Console& console, FileOpener& opener, std::ostream& errors, const Text& name) {
  TargetFile target;
  RunState state(console, target);
  return runSession(state, opener, errors, name);
}

int runSession(RunState& state, FileOpener& opener, std::ostream& errors, const Text& name) {
  Console& console = state.console;
  TargetFile& target = state.target;
  int status = exitStartFailure;
  std::string refusal;  // why the file is refused, for once the terminal is back
  try {
    console.moveCursor(1, 2);
    console.clearToLineEnd();
    drawHeaderBar(state);
    console.moveCursor(1, 3);
    if (const std::optional<OpenFailure> failure = target.openTarget(opener, name)) {
      refusal = failure->report(name);
      console.writeText(Text("Error opening \"") + name + "\".");
      console.endLine();
      console.readKey();
    } else {
      status = runOnOpenTarget(state, name, refusal);
    }
  } catch (const FileFailure& failure) {
    console.finish();
    errors << failure.report(name.view()) << '\n';
    return exitFileFailure;
  }
  console.finish();
  if (!refusal.empty()) errors << refusal << '\n';
  return status;
}

}  // namespace tabulith
