/*
 * Turns the stored bytes of a field into a FieldValue, and a FieldValue into text, either as input
 * that can be given again or as a list of flags to show. readFieldValue picks the reader by the
 * editor of the field's type, and valueInputForm then goes by the kind that the reader set. Names
 * are used as input only after a trial lookup shows that they lead back to the same value;
 * otherwise the number is given. flagsValue also calls valueInputForm itself, to test its whole
 * list by parsing it.
 */
#include "schema/value_form.h"

#include <algorithm>

#include "schema/field_codec.h"
#include "schema/reference.h"
#include "schema/value_names.h"

namespace tabulith {

namespace {

// Removes blanks only, not tabs or other white space. The result is a view into the caller's text
// and must not outlive it.
std::string_view trimmedBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Whether `name`, given alone, picks `value` among `names`.
bool picks(const std::vector<NamedValue>& names, const std::string& name, int32_t value) {
  int32_t picked = -1;
  // Acceptance alone is not enough: should two entries share a name, the lookup could succeed with
  // the other one's number.
  return findNamed(names, name, picked).refusal == InputRefusal::none && picked == value;
}

// Whether `name` may be given by itself on a command line: one that starts
// with '-' would be taken for an option there.
bool readsAsArgument(const std::string& name) { return name.empty() || name.front() != '-'; }

// Whether `name` may stand in a list of flags: a comma would split it, and
// "none" alone means no flag at all.
bool fitsFlagList(const std::string& name) {
  // The trimmed copy makes a name such as " None " count as the word for no flags.
  const std::string_view trimmed = trimmedBlanks(name);
  return name.find(',') == std::string::npos && !equalIgnoringCase(trimmed, "none") &&
         !equalIgnoringCase(trimmed, noFlagsText.view());
}

FieldValue numberValue(FieldType type, std::span<const uint8_t> bytes) {
  FieldValue value;
  value.kind = ValueKind::number;
  value.number = decodeField(type, bytes).number;
  return value;
}

FieldValue referenceValue(FieldType type, std::span<const uint8_t> bytes, const ValueChoices& choices) {
  FieldValue value;
  value.kind = ValueKind::reference;
  const Reference ref = decodeField(type, bytes).reference;
  value.nullReference = ref == nullReference;
  // Null and a stored referenceBase both give number 0, but only null is storable. The bytes 32 EC
  // 85 00 therefore come out as "invalid 0" in valueInputForm, and null as "0".
  value.number = value.nullReference ? 0 : refToOffset(ref);
  // The entry stores 0 as the null reference and 1 on exactly as offset + base.
  value.storable = value.nullReference ||
                   (value.number >= 1 && checkRange(value.number, choices.referenceOffset) == RangeCheck::inside);
  return value;
}

FieldValue choiceValue(FieldType type, std::span<const uint8_t> bytes, const ValueChoices& choices) {
  FieldValue value;
  value.kind = ValueKind::choice;
  value.number = decodeField(type, bytes).number;
  const std::vector<NamedValue> names = choiceNames(type, choices);
  for (const NamedValue& named : names) {
    // Matches on the number stored with the name, not on the position in the list. If no entry
    // matches, `named` keeps its default and the number stands in for the name.
    if (named.value != value.number) continue;
    value.named = true;
    value.name = named.name;
    break;
  }
  value.byName =
      value.named && readsAsArgument(value.name) && picks(names, value.name, static_cast<int32_t>(value.number));
  return value;
}

FieldValue flagsValue(FieldType type, std::span<const uint8_t> bytes, const ValueChoices& choices) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  FieldValue value;
  value.kind = ValueKind::flags;
  const std::vector<NamedValue> names = choiceNames(type, choices);
  const BitFlags flags = decodeField(type, bytes).flags;
  for (int32_t bit = 0; bit < static_cast<int32_t>(flags.size()); ++bit) {
    if (!flags.test(static_cast<size_t>(bit))) continue;
    FlagMember member;
    member.bit = bit;
    // Both limits are needed: flagCount says which bits have a meaning, and the list length keeps
    // the index below in range. Other set bits are still added as members, without a name, so no
    // set bit is lost.
    if (bit < info.flagCount && bit < static_cast<int32_t>(names.size())) {
      member.named = true;
      member.name = names[static_cast<size_t>(bit)].name;
      member.byName = fitsFlagList(member.name) && readsAsArgument(member.name) && picks(names, member.name, bit);
    }
    value.members.push_back(std::move(member));
  }
  // Each name picks its flag alone; the whole list is read again to be sure,
  // and given by numbers, which always read back, should it not.
  const ValueInput again = parseFieldInput(type, valueInputForm(value), bytes, choices);
  // The members must be complete by now, because the form just parsed was built from them. The
  // refusal is tested first, so the bytes are compared only for input that was accepted. Clearing
  // byName leaves `named` and the name alone, so flagsText still shows the names.
  if (again.refusal != InputRefusal::none || !std::equal(bytes.begin(), bytes.end(), again.bytes.begin())) {
    for (FlagMember& member : value.members) member.byName = false;
  }
  return value;
}

}  // namespace

FieldValue readFieldValue(FieldType type, std::span<const uint8_t> bytes, const ValueChoices& choices) {
  const FieldTypeInfo& info = fieldTypeInfo(type);
  switch (info.editor) {
    case FieldEditor::numberEntry:
      return numberValue(type, bytes);
    case FieldEditor::referenceEntry:
      return referenceValue(type, bytes, choices);
    case FieldEditor::nameList:
    case FieldEditor::unitList:
      return choiceValue(type, bytes, choices);
    case FieldEditor::flagList:
      return flagsValue(type, bytes, choices);
    case FieldEditor::none:
      break;
  }
  return {};
}

std::string valueInputForm(const FieldValue& value) {
  switch (value.kind) {
    case ValueKind::number:
      return std::to_string(value.number);
    case ValueKind::reference:
      // The leading word marks an offset that the entry would not store, while still showing where
      // the reference leads.
      return value.storable ? std::to_string(value.number) : "invalid " + std::to_string(value.number);
    case ValueKind::choice:
      return value.byName ? value.name : std::to_string(value.number);
    case ValueKind::flags: {
      // An empty list needs a word of its own; fitsFlagList keeps a flag of that name from being
      // written by name.
      if (value.members.empty()) return "none";
      std::string form;
      for (const FlagMember& member : value.members) {
        if (!form.empty()) form += ',';
        // A member A given by name and an unnamed bit 6 make "A,6", where flagsText shows "A, bit
        // 6".
        form += member.byName ? member.name : std::to_string(member.bit);
      }
      return form;
    }
    case ValueKind::none:
      break;
  }
  return {};
}

std::string flagsText(const FieldValue& value) {
  if (value.members.empty()) return noFlagsText.str();
  std::string text;
  for (const FlagMember& member : value.members) {
    if (!text.empty()) text += ", ";
    // Goes by `named`, not byName: a name that cannot be given as input can still be shown. A
    // named flag whose name is empty shows its bare number, without "bit".
    if (!member.named) {
      text += "bit " + std::to_string(member.bit);
    } else {
      text += member.name.empty() ? std::to_string(member.bit) : member.name;
    }
  }
  return text;
}

}  // namespace tabulith
