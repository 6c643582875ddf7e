#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulith {

// The first step of reading a patch document: its JSON read into the
// members a patch has, and nothing else kept. The parse builds no tree of
// the whole document, so its memory is what the members take, and a failure
// to allocate is a std::bad_alloc that unwinds cleanly.
//
// Lists and objects nested deeper than patchDepthLimit end the parse: a
// patch needs three levels (the document, its list of changes or notes, a
// change or a note).
// A key given twice in one object, anywhere in the document, is a problem:
// a reader would see one value and the program take the other.

inline constexpr size_t patchDepthLimit = 16;

// One member's value as the document holds it: a scalar with its text, or
// a list or an object by its kind alone.
struct JsonValue {
  enum class Kind : uint8_t { absent, null, boolean, integer, real, text, list, object };
  Kind kind = Kind::absent;
  // integer: whether `number` holds it (it fits 64 signed bits).
  bool fits = false;
  int64_t number = 0;
  // text: the text; integer and real: the number as written or printed;
  // boolean: "true" or "false".
  std::string text;

  bool given() const { return kind != Kind::absent; }
};

// The members of one change, and where it stands in the list (from 1).
struct ChangeMembers {
  size_t number = 0;
  bool isObject = false;
  JsonValue section, record, field, offset, oldBytes, newBytes;
};

// The members of one note, and where it stands in its list (from 1).
struct NoteMembers {
  size_t number = 0;
  bool isObject = false;
  JsonValue section, record, field, textOffset, recordName, oldText, newText;
};

// A key given twice: in the change numbered `change`, or (0) elsewhere,
// with the message that says where.
struct RepeatedKey {
  size_t change = 0;
  std::string what;
};

struct ParsedPatch {
  // The parser's own message when the text is not JSON (bytes of the patch
  // in it escaped), or empty.
  std::string syntaxError;
  bool tooDeep = false;
  JsonValue::Kind rootKind = JsonValue::Kind::absent;
  JsonValue version;  // "tabulith-patch"
  JsonValue changes;  // its kind only; the changes themselves below
  JsonValue about;    // its kind only; its members below
  JsonValue title, author, description;
  JsonValue madeFrom;  // "old_tables_sha256"
  JsonValue madeTo;    // "new_tables_sha256"
  std::vector<ChangeMembers> changeList;
  std::vector<NoteMembers> noteList;  // "notes", when it is a list
  std::vector<RepeatedKey> repeatedKeys;
};

ParsedPatch parsePatch(std::string_view text);

}  // namespace tabulith
