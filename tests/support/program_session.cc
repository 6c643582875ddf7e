/*
 * Runs the whole program inside the test process, on a scripted console and a real file in a
 * temporary directory. Key pieces are flattened into one list of codes; run() queues them, puts a
 * new TargetFile and EditorState in place and hands both to runSession(). When the keys run out,
 * the console's exception ends the run, and screen, file and state can then be inspected. Unread
 * keys, the screen and the error text carry over to the next run.
 */
#include "support/program_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/main_program.h"
#include "base/cp437.h"
#include "target/posix_file.h"

namespace tabulith {

KeyScript::KeyScript(std::initializer_list<Piece> pieces) {
  for (const Piece& piece : pieces) codes_.insert(codes_.end(), piece.codes().begin(), piece.codes().end());
}

KeyScript& KeyScript::operator+=(const KeyScript& more) {
  codes_.insert(codes_.end(), more.codes_.begin(), more.codes_.end());
  return *this;
}

KeyScript repeated(int count, const KeyScript& keys) {
  KeyScript script;
  for (int i = 0; i < count; ++i) script += keys;
  return script;
}

// Down moves within a list and Right goes on to the next one, so section 1, record 2, field 3
// takes 1 + 1 + 2 + 1 + 3 = 8 keys, which are 16 codes.
KeyScript selectField(FieldAddress address) {
  return {repeated(address.section, {Down}), Right, repeated(address.record, {Down}), Right,
          repeated(address.field, {Down})};
}

// Once the delegated constructor has finished, the destructor runs even if writeTarget() throws,
// so the descriptor is closed.
ProgramSession::ProgramSession(const DemoTarget& image) : ProgramSession(NoTarget{}) { writeTarget(image.bytes()); }

ProgramSession::ProgramSession(NoTarget) {
  directoryFd_ = ::open(directory_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd_ < 0) throw std::runtime_error("cannot open " + directory_.path() + ": " + std::strerror(errno));
}

ProgramSession::~ProgramSession() {
  if (directoryFd_ >= 0) ::close(directoryFd_);
}

void ProgramSession::writeTarget(const std::vector<uint8_t>& bytes) {
  std::ofstream out(targetPath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the check below;
  // original_ changes only after success.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + targetPath());
  original_ = bytes;
}

int ProgramSession::run(const KeyScript& keys) {
  PosixFileOpener opener(directoryFd_);
  return run(keys, opener);
}

int ProgramSession::runReadOnly(const KeyScript& keys) {
  PosixFileOpener opener(directoryFd_, PosixFileOpener::Access::readOnly);
  return runReadOnly(keys, opener);
}

int ProgramSession::runReadOnly(const KeyScript& keys, FileOpener& opener) {
  readOnly_ = true;
  const int status = run(keys, opener);
  readOnly_ = false;
  return status;
}

int ProgramSession::run(const KeyScript& keys, FileOpener& opener) {
  for (uint8_t code : keys.codes()) console_.addKey(code);
  target_ = std::make_unique<TargetFile>();
  state_ = EditorState{};
  state_.readOnly = readOnly_;
  try {
    return runSession(console_, *target_, state_, opener, errors_);
  } catch (const KeysExhausted&) {
    // The program would have closed its file on the way out; a failure of
    // that close is not what this run is about.
    target_->closeTarget();
    return keysRanOut;
  }
}

std::string ProgramSession::cells(int row, int first, int last) const {
  if (row < 1 || row > VirtualScreen::rows || first < 1 || last > VirtualScreen::columns || first > last) {
    throw std::out_of_range("no cells " + std::to_string(first) + " to " + std::to_string(last) + " in row " +
                            std::to_string(row));
  }
  // Columns count from 1 and both ends are included: 5 to 8 becomes substr(4, 4).
  return screen().rowText(row).substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

std::string ProgramSession::readableCells(int row, int first, int last) const {
  std::string text;
  for (char c : cells(row, first, last)) appendCp437Glyph(text, static_cast<uint8_t>(c));
  return text;
}

std::string ProgramSession::readableRow(int row) const { return readableCells(row, 1, VirtualScreen::columns); }

std::string ProgramSession::readableScreen() const {
  std::string text;
  for (int r = 1; r <= VirtualScreen::rows; ++r) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", r);
    text += number;
    text += readableRow(r);
    text += "|\n";
  }
  return text;
}

std::vector<uint8_t> ProgramSession::fileBytes() const {
  std::ifstream in(targetPath(), std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Snapshots runInParts(ProgramSession& session, const std::vector<KeyScript>& parts) {
  std::vector<int> ends;
  KeyScript all;
  for (const KeyScript& part : parts) {
    all += part;
    // Running totals of codes, not of keys: parts of 2 and 3 codes end at 2 and 5, and a ScanKey
    // counts as two.
    ends.push_back(static_cast<int>(all.codes().size()));
  }
  Snapshots result;
  ScriptedConsole& console = session.console();
  // Counted from the keys this run reads, on a console earlier runs used.
  const int before = console.keysRead();
  // The observer runs before readKey() looks for a key, so the screen after the last part is
  // caught even when KeysExhausted follows.
  console.onKeyWait([&](const VirtualScreen& screen) {
    // The number of screens kept is also the index of the part awaited next; a program that ends
    // early leaves fewer screens than parts.
    if (result.screens.size() < ends.size() && console.keysRead() - before == ends[result.screens.size()]) {
      result.screens.push_back(screen);
    }
  });
  result.status = session.run(all);
  // The observer refers to locals of this function and must not outlive them.
  console.onKeyWait(nullptr);
  return result;
}

std::string byteDifferences(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
  constexpr int shown = 8;
  std::string text;
  int found = 0;
  const size_t common = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < common; ++i) {
    if (expected[i] == actual[i]) continue;
    // Counting goes on past the limit: 10 differences give 8 lines and "2 more differing bytes".
    if (found++ < shown) {
      char line[64];
      std::snprintf(line, sizeof line, "offset %zu: expected %02X, found %02X\n", i, expected[i], actual[i]);
      text += line;
    }
  }
  if (found > shown) text += std::to_string(found - shown) + " more differing bytes\n";
  if (expected.size() != actual.size()) {
    text += "size: expected " + std::to_string(expected.size()) + ", found " + std::to_string(actual.size()) + "\n";
  }
  return text;
}

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, int32_t offset, std::initializer_list<uint8_t> values) {
  // at() throws std::out_of_range past the end, so the image is never lengthened; offset 3 with
  // two values replaces bytes 3 and 4.
  for (uint8_t value : values) bytes.at(static_cast<size_t>(offset++)) = value;
  return bytes;
}

}  // namespace tabulith
