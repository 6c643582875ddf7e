#pragma once

#include <string>

#include "schema/field_types.h"
#include "schema/value_input.h"

namespace tabulith {

// Why a value typed for a field of `type` was refused, in the editor's words
// where the editor has them: "Value too large! (-128 to 255)", "\"ret\" fits
// several: Retreat, Return". The typed word comes escaped.
std::string refusalText(const ValueInput& input, FieldType type, const ValueChoices& choices);

// What may have been meant by a word that names nothing of the field's
// list, to follow a message: "; did you mean \"Harkonnen\"?", or for names
// separated by semicolons "; separate names with commas: \"A,B\"". Empty
// when there is no hint.
std::string refusalHint(const ValueInput& input, FieldType type, const ValueChoices& choices);

}  // namespace tabulith
