#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// The modal editor of a StringReference field: shows the stored reference,
// takes a decimal file offset, previews the new reference's bytes, offset
// and text, and writes it when Enter or Space confirms; any other key at
// that prompt cancels. Offsets past the end of the file or past what a
// reference can encode are refused as too large.
void editReferenceField(RunState& state, FieldAddress address);

}  // namespace tabulith
