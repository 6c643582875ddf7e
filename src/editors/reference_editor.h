#pragma once

#include <cstdint>

#include "screen/run_state.h"

namespace tabulith {

// The editor of a StringReference field, a number entry: it shows the
// stored reference and takes a decimal file offset, up to the last byte of
// the file and no further than a reference can encode; a confirmed offset
// is previewed as the new reference's bytes, offset and text, and written
// only when Enter or Space confirms that.

// Reads the stored reference and the file's size into the entry, which
// starts with the stored offset.
void openReferenceField(RunState& state);
// The preview of the reference to `offset`, read from the file; the entry
// then waits for the confirmation.
void previewReference(RunState& state, int32_t offset);
// Writes the previewed reference into the field.
[[nodiscard]] FileResult saveReference(RunState& state);
// The old value, the warning or the preview, the entry line and, at the
// preview, the prompt.
void drawReferenceField(const RunState& state);

}  // namespace tabulith
