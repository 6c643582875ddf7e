#include "target/text_gathering.h"

#include <algorithm>
#include <limits>

namespace tabulith {

namespace {

struct Group {
  FileSpan span;
  size_t texts = 0;
};

}  // namespace

std::vector<FileSpan> gatherTextSpans(std::span<const int32_t> offsets, size_t textLength, size_t room, size_t maxSpans,
                                      int32_t maxGap) {
  // Texts close together, as a game file keeps them, fit one span whatever
  // their gaps: that is found without sorting.
  // (A loop without branches, which the compiler runs several offsets at
  // a time.)
  int32_t lowest = std::numeric_limits<int32_t>::max();
  int32_t highest = 0;
  for (int32_t offset : offsets) {
    lowest = std::min(lowest, offset > 0 ? offset : std::numeric_limits<int32_t>::max());
    highest = std::max(highest, offset);
  }
  if (highest <= 0 || maxSpans == 0) return {};
  const int64_t whole = int64_t{highest} - lowest + static_cast<int64_t>(textLength);
  if (whole <= static_cast<int64_t>(room) && whole - static_cast<int64_t>(textLength) <= maxGap) {
    return {FileSpan{lowest, static_cast<size_t>(whole)}};
  }

  std::vector<int32_t> sorted;
  sorted.reserve(offsets.size());
  for (int32_t offset : offsets) {
    if (offset > 0) sorted.push_back(offset);
  }
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::vector<Group> groups;
  for (int32_t offset : sorted) {
    const int64_t end = int64_t{offset} + static_cast<int64_t>(textLength);
    if (!groups.empty()) {
      FileSpan& last = groups.back().span;
      const int64_t lastEnd = int64_t{last.offset} + static_cast<int64_t>(last.length);
      const int64_t joinedLength = end - last.offset;
      if (offset - lastEnd <= maxGap && joinedLength <= static_cast<int64_t>(room)) {
        last.length = static_cast<size_t>(std::max<int64_t>(lastEnd, end) - last.offset);
        ++groups.back().texts;
        continue;
      }
    }
    if (textLength <= room) groups.push_back(Group{FileSpan{offset, textLength}, 1});
  }

  // The groups with the most texts first (the earlier on a tie), as many as
  // the slots and the room take.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.texts > b.texts; });
  std::vector<FileSpan> spans;
  size_t used = 0;
  for (const Group& group : groups) {
    if (spans.size() == maxSpans) break;
    if (used + group.span.length > room) continue;
    spans.push_back(group.span);
    used += group.span.length;
  }
  std::sort(spans.begin(), spans.end(), [](const FileSpan& a, const FileSpan& b) { return a.offset < b.offset; });
  return spans;
}

}  // namespace tabulith
