#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tabulith {

// A run of file bytes read in one call.
struct FileSpan {
  int32_t offset = 0;
  size_t length = 0;
  friend bool operator==(const FileSpan&, const FileSpan&) = default;
};

// Groups the texts at `offsets` (each read as `textLength` bytes from its
// offset; offsets of 0 or less are no text) into at most `maxSpans` spans of
// together at most `room` bytes, so that a display reads them in the fewest
// calls. Two texts share a span when the gap between them is at most
// `maxGap` bytes: reading a few KiB more costs less than another call. When
// the texts fall into more groups than that, the groups holding the most
// texts are kept and the others are left to be read one by one. The spans
// come in file order.
std::vector<FileSpan> gatherTextSpans(std::span<const int32_t> offsets, size_t textLength, size_t room, size_t maxSpans,
                                      int32_t maxGap);

}  // namespace tabulith
