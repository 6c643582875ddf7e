#include "cli/patch_document.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "cli/field_lookup.h"
#include "cli/field_report.h"
#include "cli/json_layout.h"

namespace tabulith {

namespace {

using Json = nlohmann::json;

constexpr int patchVersion = 1;
constexpr std::string_view versionKey = "tabulith-patch";

std::optional<uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// A member as the message shows it: JSON text, so nothing in it is raw.
std::string shown(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  constexpr size_t longest = 60;
  if (text.size() > longest) text = text.substr(0, longest) + "...";
  return text;
}

// The checks of one change that need no file.
class ChangeReader {
 public:
  ChangeReader(const Json& change, size_t number, std::vector<PatchProblem>& problems)
      : change_(change), number_(number), problems_(problems) {}

  std::optional<FieldChange> read() {
    if (!change_.is_object()) return fail("is not a JSON object");
    std::optional<int32_t> section = readSection();
    std::optional<int32_t> record = section ? readRecord(*section) : std::nullopt;
    std::optional<int32_t> field = section ? readField(*section, record) : std::nullopt;
    const int32_t size = field ? fieldSize(sectionTable[*section].fields[*field].type) : 0;
    FieldChange result;
    bool bytesRead = readBytes("old", size, result.oldBytes);
    bytesRead = readBytes("new", size, result.newBytes) && bytesRead;
    if (!section || !record || !field || !bytesRead || failed_) return std::nullopt;
    result.address.section = *section;
    result.address.record = *record;
    result.address.field = *field;
    return result;
  }

 private:
  std::nullopt_t fail(const std::string& what) {
    problems_.push_back({number_, what});
    failed_ = true;
    return std::nullopt;
  }

  const Json* member(std::string_view key) {
    auto found = change_.find(key);
    if (found == change_.end()) {
      fail("has no \"" + std::string(key) + "\"");
      return nullptr;
    }
    return &*found;
  }

  std::optional<int64_t> integer(std::string_view key) {
    const Json* value = member(key);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_integer()) {
      if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        if (number <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int64_t>(number);
      } else {
        const auto number = value->get<int64_t>();
        if (number >= INT32_MIN) return number;
      }
    }
    fail("\"" + std::string(key) + "\" is " + shown(*value) + ", not a whole number in range");
    return std::nullopt;
  }

  std::optional<int32_t> readSection() {
    const Json* value = member("section");
    if (value == nullptr) return std::nullopt;
    const int32_t section = value->is_string() ? sectionNamed(value->get_ref<const std::string&>()) : -1;
    if (section < 0) return fail("\"section\" is " + shown(*value) + ", not \"Units\" or \"Structures\"");
    return section;
  }

  std::optional<int32_t> readRecord(int32_t section) {
    std::optional<int64_t> record = integer("record");
    if (!record) return std::nullopt;
    const int32_t count = sectionTable[section].recordCount;
    if (*record < 0 || *record >= count) {
      return fail("\"record\" is " + std::to_string(*record) + "; " + sectionName(section) + " has records 0 to " +
                  std::to_string(count - 1));
    }
    return static_cast<int32_t>(*record);
  }

  // The field by its name and offset: six structure fields share a name,
  // so the offset tells which is meant.
  std::optional<int32_t> readField(int32_t section, std::optional<int32_t> record) {
    const Json* name = member("field");
    std::optional<int64_t> offset = integer("offset");
    if (name == nullptr) return std::nullopt;
    std::vector<int32_t> slots;
    if (name->is_string()) slots = fieldsNamed(section, name->get_ref<const std::string&>());
    if (slots.empty()) return fail("\"field\" is " + shown(*name) + ", no field of " + sectionName(section));
    if (!offset || !record) return std::nullopt;
    if (*offset < tablesBegin() || *offset >= tablesEnd()) {
      return fail("\"offset\" " + std::to_string(*offset) + " lies outside the tables (" +
                  std::to_string(tablesBegin()) + " to " + std::to_string(tablesEnd() - 1) + ")");
    }
    std::string offsets;
    for (int32_t slot : slots) {
      const int32_t expected = fieldFileOffset({section, *record, slot});
      if (expected == *offset) return slot;
      offsets += (offsets.empty() ? "" : ", ") + std::to_string(expected);
    }
    return fail("\"offset\" is " + std::to_string(*offset) + ", but " + sectionName(section) + " record " +
                std::to_string(*record) + " has " + shown(*name) + " at " + offsets);
  }

  bool readBytes(std::string_view key, int32_t size, std::array<uint8_t, 4>& bytes) {
    const Json* value = member(key);
    if (value == nullptr) return false;
    if (!value->is_string()) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", not a text of hex digits");
      return false;
    }
    const std::string& hex = value->get_ref<const std::string&>();
    if (hex.size() % 2 != 0) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", an odd number of hex digits");
      return false;
    }
    if (!std::all_of(hex.begin(), hex.end(), [](char c) { return hexDigit(c).has_value(); })) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", not all hex digits");
      return false;
    }
    if (size == 0) return false;  // the field is unknown: its size too
    if (hex.size() != static_cast<size_t>(size) * 2) {
      fail("\"" + std::string(key) + "\" is " + shown(*value) + ", " + std::to_string(hex.size() / 2) +
           " bytes for a field of " + std::to_string(size));
      return false;
    }
    for (size_t i = 0; i < static_cast<size_t>(size); ++i) {
      bytes[i] = static_cast<uint8_t>(*hexDigit(hex[2 * i]) << 4 | *hexDigit(hex[2 * i + 1]));
    }
    return true;
  }

  const Json& change_;
  size_t number_;
  std::vector<PatchProblem>& problems_;
  bool failed_ = false;
};

}  // namespace

PatchReading readPatch(std::string_view text) {
  PatchReading reading;
  auto document = [&](std::string what) {
    reading.problems.push_back({0, std::move(what)});
    return reading;
  };
  if (text.size() > patchSizeLimit) {
    return document("larger than " + std::to_string(patchSizeLimit >> 20) + " MiB: not read");
  }
  Json patch;
  try {
    patch = Json::parse(text);
  } catch (const Json::exception& error) {
    // A syntax error, or a number beyond what a double holds:
    // "[json.exception.parse_error.101] parse error at line 1, ..."
    std::string what = error.what();
    if (size_t end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
    return document("not JSON: " + what);
  }
  if (!patch.is_object()) return document("not a patch: not a JSON object");
  auto version = patch.find(versionKey);
  if (version == patch.end() || !version->is_number_integer() || *version != patchVersion) {
    return document("not a patch: \"" + std::string(versionKey) + "\" must be " + std::to_string(patchVersion));
  }
  auto changes = patch.find("changes");
  if (changes == patch.end() || !changes->is_array()) return document("not a patch: \"changes\" must be a list");

  std::map<FieldAddress, size_t> firstChange;
  size_t number = 0;
  for (const Json& change : *changes) {
    ++number;
    std::optional<FieldChange> read = ChangeReader(change, number, reading.problems).read();
    if (!read) continue;
    auto [earlier, isNew] = firstChange.try_emplace(read->address, number);
    if (!isNew) {
      reading.problems.push_back(
          {number, "changes " + changeName(*read) + " again, as change " + std::to_string(earlier->second) + " does"});
      continue;
    }
    reading.changes.push_back(*read);
    reading.numbers.push_back(number);
  }
  return reading;
}

std::string writePatch(const std::vector<ListedChange>& changes) {
  std::string text = "{\n  \"" + std::string(versionKey) + "\": " + std::to_string(patchVersion) + ",\n";
  text += "  \"changes\": [";
  bool first = true;
  for (const ListedChange& listed : changes) {
    const FieldChange& change = listed.change;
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
  text += first ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

}  // namespace tabulith
