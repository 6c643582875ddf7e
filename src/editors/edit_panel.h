#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// Opens the edit panel on the field under the option list's cursor: shows
// the record, the field and the help of its type, then runs the number or
// reference editor (which hand the keyboard back to the option list before
// the screen is redrawn), or sets up a choice list that keeps the keyboard.
void openEditPanel(RunState& state);

// The modal number entry for a SingleByte or DoubleByte field: writes the
// number when it is confirmed and in range, else shows why not.
void editNumberField(RunState& state, int32_t section, int32_t entry, int32_t field, int32_t minimum,
                     int32_t maximum);

// The row of the "Old value : " line: under the help when the type has a
// second help line, in its place when it has none.
int32_t oldValueRow(FieldType type);

}  // namespace tabulith
