#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.h"
#include "demo_target.h"
#include "model/editor_state.h"
#include "schema/field_address.h"
#include "schema/game_file.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "target/file_io.h"
#include "target/target_file.h"

namespace tabulith {

// A key without a character: the console delivers 0 and then its scan code.
struct ScanKey {
  uint8_t code;
};

inline constexpr ScanKey Up{keyUp};
inline constexpr ScanKey Down{keyDown};
inline constexpr ScanKey Left{keyLeft};
inline constexpr ScanKey Right{keyRight};
inline constexpr ScanKey PgUp{keyPageUp};
inline constexpr ScanKey PgDn{keyPageDown};
inline constexpr ScanKey Home{keyHome};
inline constexpr ScanKey End{keyEnd};
// A key that no rule handles anywhere (F1).
inline constexpr ScanKey F1{59};

inline constexpr uint8_t Esc = keyEscape;
inline constexpr uint8_t Enter = keyEnter;
inline constexpr uint8_t Space = keySpace;
inline constexpr uint8_t Backspace = keyBackspace;

// The key codes a test feeds the program, written as a list of pieces:
// a number is one code, a text the codes of its characters (typed digits,
// capital letters) and a ScanKey its two codes. {Down, Enter, "-56", Enter}.
class KeyScript {
 public:
  // One piece of a script; converts from each of the forms above.
  class Piece {
   public:
    Piece(int code) : codes_{static_cast<uint8_t>(code)} {}                // NOLINT: reads as a key
    Piece(ScanKey key) : codes_{0, key.code} {}                            // NOLINT
    Piece(const char* typed) : Piece(std::string_view(typed)) {}           // NOLINT
    Piece(std::string_view typed) : codes_(typed.begin(), typed.end()) {}  // NOLINT
    Piece(const std::string& typed) : Piece(std::string_view(typed)) {}    // NOLINT
    Piece(const KeyScript& keys) : codes_(keys.codes()) {}                 // NOLINT: scripts nest

    const std::vector<uint8_t>& codes() const { return codes_; }

   private:
    std::vector<uint8_t> codes_;
  };

  KeyScript() = default;
  KeyScript(std::initializer_list<Piece> pieces);
  // Raw codes, for generated scripts.
  explicit KeyScript(std::vector<uint8_t> codes) : codes_(std::move(codes)) {}

  const std::vector<uint8_t>& codes() const { return codes_; }
  KeyScript& operator+=(const KeyScript& more);
  friend KeyScript operator+(KeyScript left, const KeyScript& right) { return left += right; }

 private:
  std::vector<uint8_t> codes_;
};

// `keys` `count` times over. A single one-code key needs its type spelled,
// repeated(3, KeyScript{Backspace}): with {Backspace} the call would also
// match Text's repeated(ch, count).
KeyScript repeated(int count, const KeyScript& keys);

// From the start-up screen: the keys that put the list cursors on the
// section, record and field of `address` (each moved down from the top) and
// leave the field list with the keyboard. Enter then opens the field.
KeyScript selectField(FieldAddress address);

// One whole run of the program on a virtual screen: a temporary directory
// with a DUNE2.EXE, a ScriptedConsole fed from a KeyScript and the text the
// program sends to its error stream. After run() the screen, the cursor,
// the file on disk and the program's list state can be looked at.
class ProgramSession {
 public:
  // What run() returns when the script ran out before the program ended.
  // The screen then shows what the program showed while it waited for the
  // next key, and the file holds what was written until then.
  static constexpr int keysRanOut = -1;

  // A temporary directory with DUNE2.EXE written from `image`.
  explicit ProgramSession(const DemoTarget& image = DemoTarget());
  // A temporary directory without DUNE2.EXE.
  struct NoTarget {};
  explicit ProgramSession(NoTarget);

  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;
  ~ProgramSession();

  // (Re)writes DUNE2.EXE with `bytes`; they become original().
  void writeTarget(const std::vector<uint8_t>& bytes);
  // The bytes DUNE2.EXE was last written with by this session.
  const std::vector<uint8_t>& original() const { return original_; }

  // Runs the program with these keys (added to whatever the console still
  // holds) on the temporary directory, or through `opener`. Returns the
  // program's exit status, or keysRanOut. Every run starts a new program on
  // the same console, so the screen carries over from the previous run.
  int run(const KeyScript& keys);
  int run(const KeyScript& keys, FileOpener& opener);
  // The same as `tabulith --read-only` runs it: the file opened for reading
  // only (by default), and every change refused.
  int runReadOnly(const KeyScript& keys);
  int runReadOnly(const KeyScript& keys, FileOpener& opener);

  ScriptedConsole& console() { return console_; }
  const VirtualScreen& screen() const { return console_.screen(); }
  // Screen row 1 to 25 as its 80 code page 437 bytes.
  std::string row(int row) const { return cells(row, 1, VirtualScreen::columns); }
  // Columns `first` to `last` of a row, raw bytes; std::out_of_range for
  // a cell off the screen.
  std::string cells(int row, int first, int last) const;
  // A row in UTF-8, every byte shown as its code page 437 glyph (box lines
  // as box-drawing characters), for readable expectations and failures.
  std::string readableRow(int row) const;
  // Columns `first` to `last` of a row in UTF-8.
  std::string readableCells(int row, int first, int last) const;
  // All 25 rows in UTF-8, numbered, for a failure message.
  std::string readableScreen() const;
  int cursorColumn() const { return screen().cursorColumn(); }
  int cursorRow() const { return screen().cursorRow(); }

  // DUNE2.EXE as it now stands on disk (empty when it is missing).
  std::vector<uint8_t> fileBytes() const;
  // What the program wrote to its error stream.
  std::string errorText() const { return errors_.str(); }
  // The program's state as the last run left it (list positions, focus).
  const EditorState& state() const { return state_; }

  const TempDir& directory() const { return directory_; }
  std::string targetPath() const { return directory_.file(targetFileName.str()); }

 private:
  TempDir directory_;
  int directoryFd_ = -1;
  std::vector<uint8_t> original_;
  ScriptedConsole console_;
  std::ostringstream errors_;
  std::unique_ptr<TargetFile> target_;
  EditorState state_;
  bool readOnly_ = false;
};

// The screens of one run whose script is given in parts: the run's exit
// status (or keysRanOut) and, for each part, the screen as the program
// showed it while it waited for the key after that part.
struct Snapshots {
  int status = ProgramSession::keysRanOut;
  std::vector<VirtualScreen> screens;
};
Snapshots runInParts(ProgramSession& session, const std::vector<KeyScript>& parts);

// "" when the two images are equal, else where they differ: each differing
// offset with both bytes in hex (the first few), and any difference in size.
std::string byteDifferences(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual);

// A copy of `bytes` with `values` put from `offset` on.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, int32_t offset, std::initializer_list<uint8_t> values);

}  // namespace tabulith
