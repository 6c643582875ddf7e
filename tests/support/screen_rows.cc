/*
 * Builds expected rows by padding to a width counted in bytes, not in glyphs.
 */
#include "support/screen_rows.h"

#include <algorithm>

namespace tabulith {

std::string padded(std::string text, size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

std::string panelRow(const std::string& text) { return "║" + padded(" " + text, 50) + "║"; }

}  // namespace tabulith
