/*
 * Turns a decoded field value into JSON, in a plain form and in a cell form that differs only in
 * giving a choice by name where it can; addFieldMembers puts the plain form beside a field's other
 * details.
 */
#include "cli/field_json.h"

namespace tabulith {

std::string fieldValueJson(const FieldValue& value) {
  switch (value.kind) {
    case ValueKind::reference:
      // A null reference ends here; any other falls through and gives its offset as a number.
      if (value.nullReference) return "null";
      [[fallthrough]];
    case ValueKind::number:
    case ValueKind::choice:
      return std::to_string(value.number);
    case ValueKind::flags: {
      std::string list = "[";
      for (const FlagMember& member : value.members) {
        // Longer than the opening bracket means a member is already in; an empty set gives [].
        if (list.size() > 1) list += ", ";
        list += member.byName ? jsonString(member.name) : std::to_string(member.bit);
      }
      return list + ']';
    }
    case ValueKind::none:
      break;
  }
  return "null";
}

std::string cellValueJson(const FieldValue& value) {
  if (value.kind == ValueKind::choice && value.byName) return jsonString(value.name);
  return fieldValueJson(value);
}

JsonLine& addFieldMembers(JsonLine& line, int32_t section, int32_t field, const FieldReport& report) {
  return line.add("name", fieldName(section, field))
      .add("type", fieldTypeInfo(report.type).name)
      .add("offset", report.offset)
      .add("size", report.size)
      .add("raw", hexBytes(report.bytes()))
      .add("text", report.text)
      .addJson("value", fieldValueJson(report.value));
}

}  // namespace tabulith
