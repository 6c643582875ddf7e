#pragma once

#include <string>
#include <string_view>

#include "cli/patch_document.h"

namespace tabulith {

// A diff as a Markdown page, to post on a forum or in a pull request:
//
//   # Tough troopers
//
//   By Ann
//
//   | Section | Record | Field | Old | New |
//   | --- | --- | --- | --- | --- |
//   | Units | 2 Dust Crawler | Hit points | 160 | 200 |
//
//   Texts that differ where the tables do not (a patch cannot carry them):
//
//   - Units 7 Mirage Scout, Name code ref.: the text at 220401: Old -> New
//
// The title, author and description come from the command line (each line
// when given); every text is written through markdownText, so that nothing
// in a record's name or a value can end a cell, start a link, an image, a
// mention or HTML.
std::string markdownDiff(const PatchContents& patch);

// `text` for one line of Markdown: each character that Markdown (and
// GitHub's flavour of it) may act on, backslash-escaped, so that it reads
// as the character itself; a line end or a control byte (only the command
// line's texts can hold them) escaped as messages escape it.
std::string markdownText(std::string_view text);

}  // namespace tabulith
