#pragma once

#include <cstdint>

#include "model/editor_state.h"
#include "target/target_file.h"

namespace tabulith {

// The editor of a StringReference field, a number entry: it shows the
// stored reference and takes a decimal file offset, up to the last byte of
// the file and no further than a reference can encode; a confirmed offset
// is previewed as the new reference's bytes, offset and text, and written
// only when Enter or Space confirms that.

// Reads the stored reference and the file's size into the entry, which
// starts with the stored offset.
void openReferenceField(EditorState& state, TargetFile& target);
// The preview of the reference to `offset`, read from `target`; the entry
// then waits for the confirmation.
void previewReference(EditorState& state, TargetFile& target, int32_t offset);
// Writes the previewed reference into the field.
[[nodiscard]] FileResult saveReference(const EditorState& state, TargetFile& target);

}  // namespace tabulith
