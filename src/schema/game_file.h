#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "target/target_file.h"

namespace tabulith {

// The game executable: the name it goes by, and where version 1.07 keeps
// its signature, the zero-terminated text signatureText.
inline constexpr Text targetFileName = "DUNE2.EXE";
inline constexpr int32_t signatureOffset = 228274;
inline constexpr Text signatureText = "DUNE2.EXE";

// The game's texts are zero-terminated; no more than textLimit characters
// of one are shown.
inline constexpr size_t textLimit = 18;

// The zero-terminated text at `offset`, cut to its first textLimit
// characters: one read of textLimit bytes.
Text readZString(TargetFile& target, int32_t offset);

}  // namespace tabulith
