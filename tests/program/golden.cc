/*
 * Reports a mismatch with a stored text by its first differing line, or rewrites the stored file
 * when the environment asks for it.
 */
#include "program/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#ifndef TABULITH_GOLDEN_DIR
#error "the build defines TABULITH_GOLDEN_DIR"
#endif

namespace tabulith {

namespace {

// The first line where the texts differ, both versions, for the message.
std::string firstDifference(std::string_view expected, std::string_view actual) {
  size_t line = 1, start = 0;
  for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] != actual[i]) break;
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto lineAt = [start](std::string_view text) {
    if (start >= text.size()) return std::string("(end)");
    // On a last line without '\n', npos - start still exceeds what is left, and substr cuts it to
    // the end.
    return std::string(text.substr(start, text.find('\n', start) - start));
  };
  return "line " + std::to_string(line) + ":\n  expected: " + lineAt(expected) + "\n  actual:   " + lineAt(actual);
}

}  // namespace

void expectGolden(const std::string& name, std::string_view actual) {
  const std::string path = std::string(TABULITH_GOLDEN_DIR) + "/" + name;
  const char* update = std::getenv("TABULITH_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
    ADD_FAILURE() << "wrote " << path;
    return;
  }
  std::ifstream file(path, std::ios::binary);
  // A fatal failure leaves only this function; the calling test goes on.
  ASSERT_TRUE(file) << "no golden file " << path << " (TABULITH_UPDATE_GOLDEN=1 writes it)";
  const std::string expected{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // EXPECT_TRUE keeps both whole texts out of the message.
  EXPECT_TRUE(expected == actual) << name << " differs at " << firstDifference(expected, actual);
}

}  // namespace tabulith
