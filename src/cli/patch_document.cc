/*
 * Turns the text of a patch into checked field changes and notes, and writes a patch from its
 * contents. readPatch gives up at once when the document as a whole is unusable; after that it
 * goes on past faults, so one reading reports many. Each change goes through a ChangeReader of its
 * own, and all parts add to the same list, PatchReading::problems. Sound changes are returned even
 * beside faulty ones, so a caller must look at `problems` before it uses `changes`.
 */
#include "cli/patch_document.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "base/escaped.h"
#include "base/hex.h"
#include "base/message.h"
#include "base/version.h"
#include "cli/field_lookup.h"
#include "cli/field_report.h"
#include "cli/json_layout.h"
#include "cli/patch_parser.h"
#include "schema/field_values.h"

namespace tabulith {

namespace {

// Both the version written and the one version accepted: with another number here, readPatch
// refuses the patches written before.
constexpr int patchVersion = 1;
constexpr std::string_view versionKey = "tabulith-patch";
constexpr std::string_view madeFromKey = "old_tables_sha256";
constexpr std::string_view madeToKey = "new_tables_sha256";

// A member as a message shows it: a scalar as the patch writes it (a text
// cut after 60 bytes, and escaped, so nothing in it is raw), a list or an
// object by its kind alone.
std::string shown(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::absent:
      return "missing";
    case JsonValue::Kind::list:
      return "a list";
    case JsonValue::Kind::object:
      return "an object";
    case JsonValue::Kind::text: {
      constexpr size_t longest = 60;
      if (value.text.size() > longest) {
        // Cut before a character, not inside one: what is cut stays a letter.
        size_t cut = longest;
        while (cut > longest - 3 && (static_cast<unsigned char>(value.text[cut]) & 0xC0) == 0x80) --cut;
        return '"' + escaped(std::string_view(value.text).substr(0, cut)) + "\"...";
      }
      return escapedQuoted(value.text);
    }
    case JsonValue::Kind::null:
    case JsonValue::Kind::boolean:
    case JsonValue::Kind::integer:
    case JsonValue::Kind::real:
      break;
  }
  return escaped(value.text);
}

// The bytes of `hex`, which holds hex digits alone, two a byte.
template <size_t size>
void hexToBytes(std::string_view hex, std::array<uint8_t, size>& bytes) {
  // Stops at the end of the digits or of the array, whichever comes first: "3c00" into four bytes
  // sets 3c and 00 and leaves the other two as they were. The second digit of a pair is read
  // unchecked, so callers make sure of an even length first.
  for (size_t i = 0; i * 2 < hex.size() && i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(hexValue(hex[2 * i]) << 4 | hexValue(hex[2 * i + 1]));
  }
}

// True for an empty text as well, so the callers check the length themselves.
bool allHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return hexValue(c) >= 0; });
}

// The checks of one change that need no file.
class ChangeReader {
 public:
  ChangeReader(const ChangeMembers& change, std::vector<PatchProblem>& problems)
      : change_(change), problems_(problems) {}

  // Goes on after a failed check where it can, so that a change with several faults has them all
  // listed in one reading. A reader serves one change, since `failed_` is not reset.
  std::optional<FieldChange> read() {
    if (!change_.isObject) return fail("is not a JSON object");
    std::optional<int32_t> section = readSection();
    std::optional<int32_t> record = section ? readRecord(*section) : std::nullopt;
    // A bad record does not stop this call: the field's name can be checked by the section alone.
    std::optional<int32_t> field = section ? readField(*section, record) : std::nullopt;
    // Size 0 stands for a field that was not found; readBytes then still checks that the digits
    // are well formed, but not how many there are.
    const int32_t size = field ? fieldSize(sectionTable[*section].fields[*field].type) : 0;
    FieldChange result;
    bool bytesRead = readBytes("old", change_.oldBytes, size, result.oldBytes);
    // The call stands left of && so that "new" is checked even when "old" has failed.
    bytesRead = readBytes("new", change_.newBytes, size, result.newBytes) && bytesRead;
    if (!section || !record || !field || !bytesRead || failed_) return std::nullopt;
    result.address.section = *section;
    result.address.record = *record;
    result.address.field = *field;
    return result;
  }

 private:
  // Gives nullopt back so that a check returning any kind of optional can end with `return
  // fail(...)`.
  std::nullopt_t fail(const std::string& what) {
    problems_.push_back({change_.number, what});
    failed_ = true;
    return std::nullopt;
  }

  // Null means that the problem is already recorded, so callers return without adding another.
  // Otherwise the pointer is to the caller's own value, not to a copy.
  const JsonValue* member(std::string_view key, const JsonValue& value) {
    if (value.given()) return &value;
    fail("has no \"" + std::string(key) + "\"");
    return nullptr;
  }

  // The range is that of int32_t, so 2147483648 is refused here and callers may narrow the result.
  // The parameter `member` hides the method of that name, hence `this->member`.
  std::optional<int64_t> integer(std::string_view key, const JsonValue& member) {
    const JsonValue* value = this->member(key, member);
    if (value == nullptr) return std::nullopt;
    if (value->kind == JsonValue::Kind::integer && value->fits && value->number >= INT32_MIN &&
        value->number <= INT32_MAX) {
      return value->number;
    }
    fail("\"" + std::string(key) + "\" is " + shown(*value) + ", not a whole number in range");
    return std::nullopt;
  }

  std::optional<int32_t> readSection() {
    const JsonValue* value = member("section", change_.section);
    if (value == nullptr) return std::nullopt;
    // A value that is not a text gets the same -1 as an unknown name, so one message serves both.
    const int32_t section = value->kind == JsonValue::Kind::text ? sectionNamed(value->text) : -1;
    if (section < 0) return fail("\"section\" is " + shown(*value) + ", not \"Units\" or \"Structures\"");
    return section;
  }

  std::optional<int32_t> readRecord(int32_t section) {
    std::optional<int64_t> record = integer("record", change_.record);
    if (!record) return std::nullopt;
    const int32_t count = sectionTable[section].recordCount;
    // Checked before the record goes into an address: readField works out file offsets from it.
    if (*record < 0 || *record >= count) {
      return fail("\"record\" is " + std::to_string(*record) + "; " + sectionName(section) + " has records 0 to " +
                  std::to_string(count - 1));
    }
    return static_cast<int32_t>(*record);
  }

  // The field by its name and offset: six structure fields share a name,
  // so the offset tells which is meant.
  std::optional<int32_t> readField(int32_t section, std::optional<int32_t> record) {
    // Name and offset are both fetched before either can end the method, so a change that lacks
    // both gets two problems.
    const JsonValue* name = member("field", change_.field);
    std::optional<int64_t> offset = integer("offset", change_.offset);
    if (name == nullptr) return std::nullopt;
    std::vector<int32_t> slots;
    if (name->kind == JsonValue::Kind::text) slots = fieldsNamed(section, name->text);
    if (slots.empty()) return fail("\"field\" is " + shown(*name) + ", no field of " + sectionName(section));
    // No new problem here: whichever of the two is missing was reported when it was read.
    if (!offset || !record) return std::nullopt;
    // Comes before the comparison with the field's own offsets, so that an offset outside the
    // tables gets a message of its own. tablesEnd() is one past the last byte and is refused too.
    if (*offset < tablesBegin() || *offset >= tablesEnd()) {
      return fail("\"offset\" " + std::to_string(*offset) + " lies outside the tables (" +
                  std::to_string(tablesBegin()) + " to " + std::to_string(tablesEnd() - 1) + ")");
    }
    std::string offsets;
    // The patch's offset only picks among the fields of that name and is not kept in the result.
    // The offsets that did not match are gathered for the message, as in "100, 104".
    for (int32_t slot : slots) {
      const int32_t expected = fieldFileOffset({section, *record, slot});
      if (expected == *offset) return slot;
      offsets += (offsets.empty() ? "" : ", ") + std::to_string(expected);
    }
    return fail("\"offset\" is " + std::to_string(*offset) + ", but " + sectionName(section) + " record " +
                std::to_string(*record) + " has " + shown(*name) + " at " + offsets);
  }

  bool readBytes(std::string_view key, const JsonValue& member, int32_t size, std::array<uint8_t, 4>& bytes) {
    const JsonValue* value = this->member(key, member);
    if (value == nullptr) return false;
    if (value->kind != JsonValue::Kind::text) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", not a text of hex digits");
      return false;
    }
    const std::string& hex = value->text;
    // The length is checked before the digits, and both before hexToBytes, which relies on whole
    // pairs of hex digits.
    if (hex.size() % 2 != 0) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", an odd number of hex digits");
      return false;
    }
    if (!allHexDigits(hex)) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", not all hex digits");
      return false;
    }
    if (size == 0) return false;  // the field is unknown: its size too
    // A field of two bytes takes four digits: "3200" passes, while "32" is refused as 1 byte for a
    // field of 2. An empty text is caught here as well.
    if (hex.size() != static_cast<size_t>(size) * 2) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", " + std::to_string(hex.size() / 2) +
           " bytes for a field of " + std::to_string(size));
      return false;
    }
    hexToBytes(hex, bytes);
    return true;
  }

  // Held by reference: the parsed change and the list of problems must outlive the reader.
  const ChangeMembers& change_;
  std::vector<PatchProblem>& problems_;
  bool failed_ = false;
};

// The members of "about", each a text if given.
void readAbout(const ParsedPatch& parsed, PatchReading& reading) {
  if (!parsed.about.given()) return;
  if (parsed.about.kind != JsonValue::Kind::object) {
    reading.problems.push_back({0, "\"about\" is " + shown(parsed.about) + ", not an object"});
    return;
  }
  // Pairs each parsed member with the text it fills. One of the wrong kind is reported for the
  // document, as number 0, and the others are still read.
  const std::pair<const char*, std::pair<const JsonValue*, std::string*>> members[] = {
      {"title", {&parsed.title, &reading.about.title}},
      {"author", {&parsed.author, &reading.about.author}},
      {"description", {&parsed.description, &reading.about.description}},
  };
  for (const auto& [key, member] : members) {
    const auto& [value, text] = member;
    if (!value->given()) continue;
    if (value->kind != JsonValue::Kind::text) {
      reading.problems.push_back({0, "\"about\": \"" + std::string(key) + "\" is " + shown(*value) + ", not a text"});
      continue;
    }
    *text = value->text;
  }
}

// A digest member, 64 hex digits, if given.
void readDigest(const JsonValue& value, std::string_view key, std::optional<Sha256Digest>& digest,
                PatchReading& reading) {
  if (!value.given()) return;
  // Two digits for each of the digest's 32 bytes make 64. With the length settled here, hexToBytes
  // fills the whole array; on a failure `digest` stays unset, as if none were given.
  if (value.kind != JsonValue::Kind::text || value.text.size() != 2 * Sha256Digest{}.size() ||
      !allHexDigits(value.text)) {
    reading.problems.push_back(
        {0, "\"" + std::string(key) + "\" is " + shown(value) + ", not a SHA-256 in 64 hex digits"});
    return;
  }
  Sha256Digest read{};
  hexToBytes(value.text, read);
  digest = read;
}

// A member of a note as the line shows it: a text or a number as given,
// escaped; anything else as "?". Notes are for reading, so no member of
// one refuses the patch.
std::string noteMember(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::text || value.kind == JsonValue::Kind::integer) return escaped(value.text);
  return "?";
}

void readNotes(const ParsedPatch& parsed, PatchReading& reading) {
  for (const NoteMembers& note : parsed.noteList) {
    // An entry that is not an object is passed over without a problem, where a change of that kind
    // would be one.
    if (!note.isObject) continue;
    // A note that gives its section alone, "Units", reads: Units ? "?" ?: the text at ?: ? -> ?
    reading.notes.push_back(noteMember(note.section) + ' ' + noteMember(note.record) + " \"" +
                            noteMember(note.recordName) + "\" " + noteMember(note.field) + ": the text at " +
                            noteMember(note.textOffset) + ": " + noteMember(note.oldText) + " -> " +
                            noteMember(note.newText));
  }
}

}  // namespace

PatchReading readPatch(std::string_view text) {
  PatchReading reading;
  // Records a problem of the document as a whole and returns the reading so far, for the checks
  // that end the reading at once.
  auto document = [&](std::string what) {
    reading.problems.push_back({0, std::move(what)});
    return reading;
  };
  // Tested before parsing, so an oversized text costs no parse. Exactly 4194304 bytes still pass;
  // one more is refused as larger than 4 MiB.
  if (text.size() > patchSizeLimit) {
    return document("larger than " + std::to_string(patchSizeLimit >> 20) + " MiB: not read");
  }
  const ParsedPatch parsed = parsePatch(text);
  if (!parsed.syntaxError.empty()) return document("not JSON: " + parsed.syntaxError);
  if (parsed.tooDeep) {
    return document("not a patch: lists and objects nested more than " + std::to_string(patchDepthLimit) + " deep");
  }
  if (parsed.rootKind != JsonValue::Kind::object) return document("not a patch: not a JSON object");
  const JsonValue& version = parsed.version;
  // Tested before the changes are looked at, so a patch of another version is refused for its
  // version and not for members it may write differently. The text "1" does not pass, being no
  // integer.
  if (version.kind != JsonValue::Kind::integer || !version.fits || version.number != patchVersion) {
    const std::string rule = "not a patch: \"" + std::string(versionKey) + "\" must be " + std::to_string(patchVersion);
    return document(version.given() ? rule + ", not " + shown(version) : rule);
  }
  if (parsed.changes.kind != JsonValue::Kind::list) return document("not a patch: \"changes\" must be a list");
  // Repeated keys are listed in two passes: those that belong to no change here, those inside a
  // change after the changes' own problems.
  for (const RepeatedKey& key : parsed.repeatedKeys) {
    if (key.change == 0) reading.problems.push_back({0, key.what});
  }
  readAbout(parsed, reading);
  readDigest(parsed.madeFrom, madeFromKey, reading.madeFrom, reading);
  readDigest(parsed.madeTo, madeToKey, reading.madeTo, reading);
  readNotes(parsed, reading);

  std::map<FieldAddress, size_t> firstChange;
  for (const ChangeMembers& change : parsed.changeList) {
    std::optional<FieldChange> read = ChangeReader(change, reading.problems).read();
    if (!read) continue;
    // Remembers the number of the first sound change of each field. If changes 2 and 5 set the
    // same field, 5 is reported as repeating 2, and 2 stays in the result. A change that failed
    // its checks is not entered, so a later one of that field is not called a repeat.
    auto [earlier, isNew] = firstChange.try_emplace(read->address, change.number);
    if (!isNew) {
      reading.problems.push_back({change.number, "changes " + changeName(*read) + " again, as change " +
                                                     std::to_string(earlier->second) + " does"});
      continue;
    }
    // The two lists grow together, so numbers[i] belongs to changes[i]. When change 1 fails and
    // change 2 passes, changes[0] has the number 2.
    reading.changes.push_back(*read);
    reading.numbers.push_back(change.number);
  }
  for (const RepeatedKey& key : parsed.repeatedKeys) {
    if (key.change != 0) reading.problems.push_back({key.change, key.what});
  }
  return reading;
}

std::string writePatch(const PatchContents& patch) {
  std::string text = "{\n  \"" + std::string(versionKey) + "\": " + std::to_string(patchVersion) + ",\n";
  // Each optional part brings its own comma and line end, which is right whether or not the others
  // are there, because "changes" always follows.
  if (!patch.about.empty()) {
    JsonLine about;
    if (!patch.about.title.empty()) about.add("title", patch.about.title);
    if (!patch.about.author.empty()) about.add("author", patch.about.author);
    if (!patch.about.description.empty()) about.add("description", patch.about.description);
    text += "  \"about\": " + about.str() + ",\n";
  }
  text +=
      "  \"made_by\": " + jsonString(std::string(programName) + ' ' + std::string(programVersion.view().substr(1))) +
      ",\n";
  // Hex digits need no escaping, so the digests go between plain quotes.
  if (patch.madeFrom) {
    text += "  \"" + std::string(madeFromKey) + "\": \"" + hexBytes(*patch.madeFrom) + "\",\n";
  }
  if (patch.madeTo) {
    text += "  \"" + std::string(madeToKey) + "\": \"" + hexBytes(*patch.madeTo) + "\",\n";
  }
  text += "  \"changes\": [";
  bool first = true;
  for (const ListedChange& listed : patch.changes) {
    const FieldChange& change = listed.change;
    // The separator goes before an entry, not after it, so the last one has no comma behind it,
    // which JSON forbids.
    text += first ? "\n    " : ",\n    ";
    text += JsonLine()
                .add("section", sectionName(change.address.section))
                .add("record", change.address.record)
                .add("field", fieldName(change.address.section, change.address.field))
                .add("offset", change.offset())
                .add("old", hexBytes(change.before()))
                .add("new", hexBytes(change.after()))
                .add("record_name", listed.recordName)
                .add("old_text", listed.oldText)
                .add("new_text", listed.newText)
                .str();
    first = false;
  }
  // Without changes the list closes on its own line as [], otherwise on a new line below the last
  // entry.
  text += first ? "],\n" : "\n  ],\n";
  text += "  \"notes\": [";
  first = true;
  for (const TextNote& note : patch.notes) {
    text += first ? "\n    " : ",\n    ";
    // "offset" is where the field itself lies in the file, "text_offset" where the text it points
    // at lies.
    text += JsonLine()
                .add("section", sectionName(note.address.section))
                .add("record", note.address.record)
                .add("field", fieldName(note.address.section, note.address.field))
                .add("offset", fieldFileOffset(note.address))
                .add("text_offset", note.textOffset)
                .add("record_name", note.recordName)
                .add("old_text", note.oldText)
                .add("new_text", note.newText)
                .str();
    first = false;
  }
  // The last member: no comma follows, and the brace closes the document.
  text += first ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

// A digest taken after a failed read looks like any other, so the caller checks `target` before
// relying on it.
Sha256Digest tablesDigest(TargetFile& target) { return sha256(tableBytes(target)); }

}  // namespace tabulith
