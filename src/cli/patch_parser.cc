/*
 * Reads a patch's JSON in one pass of parser events and fills a ParsedPatch as they come. A stack
 * holds one frame for each list or object still open; key() notes in the top frame which member
 * comes next, and place() puts the value where that frame's role and key say. A container is
 * placed in its parent before its own frame is pushed, so a change or note already has its entry
 * when its members arrive. A handler that returns false ends the parse, and what was read up to
 * there stays in the patch.
 */
#include "cli/patch_parser.h"

#include <nlohmann/json.hpp>

#include <set>

#include "base/escaped.h"

namespace tabulith {

namespace {

using Json = nlohmann::json;

// What a list or an object is in the document, by where it stands.
enum class Role : uint8_t { root, changeList, change, noteList, note, about, other };

// One list or object still open. For a list, `key` and `keys` stay empty, since key events come
// only inside objects.
struct Frame {
  Role role = Role::other;
  bool isObject = false;
  std::string key;  // an object's key whose value comes next
  std::set<std::string> keys;
};

// The SAX events of nlohmann's parser, each member put where it belongs.
class PatchParser final : public nlohmann::json_sax<Json> {
 public:
  explicit PatchParser(ParsedPatch& patch) : patch_(patch) {}

  bool null() override { return place(scalar(JsonValue::Kind::null, "null")); }
  bool boolean(bool value) override { return place(scalar(JsonValue::Kind::boolean, value ? "true" : "false")); }
  // The parser sends integers written with a minus sign here and the others to number_unsigned(),
  // so the value already has the type of `number`.
  bool number_integer(number_integer_t value) override {
    JsonValue read = scalar(JsonValue::Kind::integer, std::to_string(value));
    read.fits = true;
    read.number = value;
    return place(std::move(read));
  }
  bool number_unsigned(number_unsigned_t value) override {
    JsonValue read = scalar(JsonValue::Kind::integer, std::to_string(value));
    // 9223372036854775808 is one more than INT64_MAX: it keeps its digits in `text`, but `fits` is
    // false and `number` stays 0.
    read.fits = value <= static_cast<number_unsigned_t>(INT64_MAX);
    read.number = read.fits ? static_cast<int64_t>(value) : 0;
    return place(std::move(read));
  }
  // The text as written is kept, so 1.50 stays "1.50". An integer too large for 64 bits also
  // arrives here, and so has the kind real.
  bool number_float(number_float_t, const string_t& written) override {
    return place(scalar(JsonValue::Kind::real, written));
  }
  bool string(string_t& value) override { return place(scalar(JsonValue::Kind::text, std::move(value))); }
  bool binary(binary_t&) override { return place(scalar(JsonValue::Kind::null, "null")); }  // not in JSON text

  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    Frame& frame = frames_.back();
    // The set takes a copy, so this has to come before the key is moved from below. A repeated key
    // doesn't stop the parse: its later value replaces the earlier one in a scalar member.
    if (!frame.keys.insert(key).second) repeated(frame, key);
    frame.key = std::move(key);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // "[json.exception.parse_error.101] parse error at line 1, ...": the
    // message without its tag, with the bytes it quotes ("last read:")
    // escaped.
    std::string what = error.what();
    if (size_t end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
    patch_.syntaxError = escaped(what);
    return false;
  }

 private:
  static JsonValue scalar(JsonValue::Kind kind, std::string text) {
    JsonValue value;
    value.kind = kind;
    value.text = std::move(text);
    return value;
  }

  // The member of the innermost object the value is for, if the patch has
  // such a member.
  JsonValue* slot() {
    // The caller has checked that a frame is open and that it is an object's.
    const Frame& frame = frames_.back();
    const std::string& key = frame.key;
    switch (frame.role) {
      case Role::root:
        if (key == "tabulith-patch") return &patch_.version;
        if (key == "changes") return &patch_.changes;
        if (key == "about") return &patch_.about;
        if (key == "old_tables_sha256") return &patch_.madeFrom;
        if (key == "new_tables_sha256") return &patch_.madeTo;
        // "notes" ends here too: its kind is not kept, but open() still gives its list a role, by
        // the same key.
        return nullptr;
      case Role::change: {
        // The last entry is the change now open, because place() added it before its frame was
        // pushed.
        ChangeMembers& change = patch_.changeList.back();
        if (key == "section") return &change.section;
        if (key == "record") return &change.record;
        if (key == "field") return &change.field;
        if (key == "offset") return &change.offset;
        if (key == "old") return &change.oldBytes;
        if (key == "new") return &change.newBytes;
        return nullptr;
      }
      case Role::note: {
        NoteMembers& note = patch_.noteList.back();
        if (key == "section") return &note.section;
        if (key == "record") return &note.record;
        if (key == "field") return &note.field;
        if (key == "text_offset") return &note.textOffset;
        if (key == "record_name") return &note.recordName;
        if (key == "old_text") return &note.oldText;
        if (key == "new_text") return &note.newText;
        return nullptr;
      }
      case Role::about:
        if (key == "title") return &patch_.title;
        if (key == "author") return &patch_.author;
        if (key == "description") return &patch_.description;
        return nullptr;
      case Role::changeList:
      case Role::noteList:
      case Role::other:
        return nullptr;
    }
    return nullptr;
  }

  // A value, or a list or an object about to open, where the parse stands.
  bool place(JsonValue value) {
    // No open frame means this is the document's outermost value, of which only the kind is noted.
    if (frames_.empty()) {
      patch_.rootKind = value.kind;
      return true;
    }
    Frame& frame = frames_.back();
    if (!frame.isObject) {
      if (frame.role == Role::changeList) {
        ChangeMembers change;
        // Counted before the entry is added, so the first is 1. Entries that are not objects are
        // added too, which keeps the numbers true to the document: in [5, {}] the object is number
        // 2.
        change.number = patch_.changeList.size() + 1;
        change.isObject = value.kind == JsonValue::Kind::object;
        patch_.changeList.push_back(std::move(change));
      } else if (frame.role == Role::noteList) {
        NoteMembers note;
        note.number = patch_.noteList.size() + 1;
        note.isObject = value.kind == JsonValue::Kind::object;
        patch_.noteList.push_back(std::move(note));
      }
      return true;
    }
    // A member the patch doesn't have gets no slot, and its value is dropped here.
    if (JsonValue* member = slot()) *member = std::move(value);
    return true;
  }

  bool open(bool isObject) {
    // Sixteen levels may be open at once; the seventeenth ends the parse before anything of it is
    // placed.
    if (frames_.size() >= patchDepthLimit) {
      patch_.tooDeep = true;
      return false;
    }
    Frame frame;
    frame.isObject = isObject;
    if (frames_.empty()) {
      frame.role = isObject ? Role::root : Role::other;
    } else {
      const Frame& parent = frames_.back();
      // The parent's role is tested along with its key, so a "changes" list inside "about" or
      // inside a change stays `other` and its contents are ignored.
      if (parent.role == Role::root && parent.key == "changes" && !isObject) frame.role = Role::changeList;
      if (parent.role == Role::root && parent.key == "about" && isObject) frame.role = Role::about;
      if (parent.role == Role::changeList && isObject) frame.role = Role::change;
      if (parent.role == Role::root && parent.key == "notes" && !isObject) frame.role = Role::noteList;
      if (parent.role == Role::noteList && isObject) frame.role = Role::note;
    }
    JsonValue container;
    container.kind = isObject ? JsonValue::Kind::object : JsonValue::Kind::list;
    // This must run while the parent is still the top frame; after the push, the value would be
    // looked up in the new container itself.
    place(std::move(container));
    frames_.push_back(std::move(frame));
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  void repeated(const Frame& frame, const std::string& key) {
    switch (frame.role) {
      case Role::root:
        patch_.repeatedKeys.push_back({0, escapedQuoted(key) + " is given twice"});
        return;
      case Role::change:
        // An object nested inside a change has the role `other`, so a key repeated there is
        // reported below with 0, not under the change's number.
        patch_.repeatedKeys.push_back({patch_.changeList.back().number, "has " + escapedQuoted(key) + " twice"});
        return;
      case Role::about:
        patch_.repeatedKeys.push_back({0, "\"about\" has " + escapedQuoted(key) + " twice"});
        return;
      case Role::note:
      case Role::changeList:
      case Role::noteList:
      case Role::other:
        patch_.repeatedKeys.push_back({0, escapedQuoted(key) + " is given twice in one object"});
        return;
    }
  }

  ParsedPatch& patch_;
  std::vector<Frame> frames_;
};

}  // namespace

ParsedPatch parsePatch(std::string_view text) {
  ParsedPatch patch;
  PatchParser parser(patch);
  // The result can be ignored: a parse that stopped early has set either syntaxError or tooDeep.
  // Text left over after the JSON value counts as a syntax error as well.
  Json::sax_parse(text.begin(), text.end(), &parser);
  return patch;
}

}  // namespace tabulith
