#include "app/main_program.h"

#include "console/key_codes.h"
#include "app/key_dispatch.h"
#include "schema/section_catalog.h"
#include "screen/list_panels.h"
#include "screen/screen_layout.h"
#include "target/target_file.h"

namespace tabulith {

namespace {

constexpr uint8_t headerLine = 205;

int runOnOpenTarget(RunState& state) {
  Console& console = state.console;
  if (!hasSignature(state.target)) {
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

// The signature is the nine letters and the 0 after them: a file that ends
// before that 0 is too short, whatever a read past its end gives.
bool hasSignature(TargetFile& target) {
  return target.targetSize() > signatureOffset + signatureText.length() &&
         target.readZString(signatureOffset) == signatureText;
}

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
  try {
    console.moveCursor(1, 2);
    console.clearToLineEnd();
    drawHeaderBar(state);
    console.moveCursor(1, 3);
    if (target.openTarget(console, opener, name)) {
      status = runOnOpenTarget(state);
    } else {
      console.readKey();
    }
  } catch (const FileFailure& failure) {
    console.finish();
    errors << failure.report(name.view()) << '\n';
    return exitFileFailure;
  }
  console.finish();
  return status;
}

}  // namespace tabulith
