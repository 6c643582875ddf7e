#pragma once

#include <cstdint>
#include <string>

#include "cli/field_report.h"
#include "cli/json_layout.h"

namespace tabulith {

// The value as JSON: a number, a reference's offset (null for the null
// reference), a choice's number, a set's members as a list, each by its
// name where the value form gives it so, else by its number.
std::string fieldValueJson(const FieldValue& value);

// The value as a record's "values" object holds it, the CSV cell typed: a
// number, a reference's offset (null for the null reference), a choice by
// its name where the value form gives it so (else its number), a set as
// the list fieldValueJson gives.
std::string cellValueJson(const FieldValue& value);

// A field as dump --format json lists it, appended to `line`: "name",
// "type", "offset", "size", "raw", "text", "value".
JsonLine& addFieldMembers(JsonLine& line, int32_t section, int32_t field, const FieldReport& report);

}  // namespace tabulith
