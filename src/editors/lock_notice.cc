#include "editors/lock_notice.h"

namespace tabulith {

namespace {

// "Not written: locked by process 42 (python3)": the holder's name in
// printable ASCII only, as it comes from another program.
Text lockNoticeText(const LockRefusal& refusal) {
  if (!refusal.holder) return "Not written: locked by another program";
  Text text = Text("Not written: locked by process ") + intToText(static_cast<int32_t>(refusal.holder->pid));
  if (!refusal.holder->name.empty()) {
    text += " (";
    for (char byte : refusal.holder->name) {
      const auto code = static_cast<uint8_t>(byte);
      text.append(code >= 0x20 && code < 0x7F ? code : uint8_t{'?'});
    }
    text += ")";
  }
  return text;
}

}  // namespace

bool lockRefused(EditorState& state, const TargetFile& target, FileResult result) {
  if (!result.refusedForLock()) return false;
  state.lockNotice = lockNoticeText(target.lockRefusal());
  return true;
}

bool readOnlyRefused(EditorState& state) {
  if (!state.readOnly) return false;
  state.lockNotice = "Not written: the file is open read-only";
  return true;
}

}  // namespace tabulith
