#include "base/name_hints.h"

#include <algorithm>
#include <tuple>

#include "base/escaped.h"

namespace tabulith {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// How far a word of `length` letters may be from a name it is taken for.
size_t cutOff(size_t length) { return length < 3 ? 0 : (length + 1) / 3; }

}  // namespace

size_t editDistance(std::string_view a, std::string_view b, size_t* bestStart) {
  // Three rows of the table: row i holds the distances from a's first i
  // letters to each start of b.
  const size_t width = b.size() + 1;
  std::vector<size_t> beforeLast(width), last(width), row(width);
  for (size_t j = 0; j < width; ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    beforeLast.swap(last);
    last.swap(row);
    row[0] = i;
    for (size_t j = 1; j < width; ++j) {
      const bool same = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && lowerAscii(a[i - 1]) == lowerAscii(b[j - 2]) &&
          lowerAscii(a[i - 2]) == lowerAscii(b[j - 1])) {
        row[j] = std::min(row[j], beforeLast[j - 2] + 1);
      }
    }
  }
  if (bestStart != nullptr) *bestStart = *std::min_element(row.begin(), row.end());
  return row.back();
}

std::vector<std::string> closestNames(std::string_view word, const std::vector<std::string>& names, size_t limit) {
  const size_t most = cutOff(word.size());
  if (most == 0) return {};
  // (distance, only its start is that close, place in `names`)
  std::vector<std::tuple<size_t, bool, size_t>> close;
  for (size_t i = 0; i < names.size(); ++i) {
    size_t start = 0;
    const size_t whole = editDistance(word, names[i], &start);
    const size_t distance = std::min(whole, start);
    if (distance <= most) close.emplace_back(distance, start < whole, i);
  }
  std::sort(close.begin(), close.end());
  std::vector<std::string> closest;
  for (const auto& [distance, startOnly, i] : close) {
    if (distance != std::get<0>(close.front())) break;
    if (std::find(closest.begin(), closest.end(), names[i]) != closest.end()) continue;
    closest.push_back(names[i]);
    if (closest.size() == limit) break;
  }
  return closest;
}

std::string didYouMean(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string text = "; did you mean ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += escapedQuoted(names[i]);
  }
  return text + '?';
}

}  // namespace tabulith
