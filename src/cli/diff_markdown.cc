#include "cli/diff_markdown.h"

#include "base/escaped.h"
#include "cli/field_report.h"

namespace tabulith {

namespace {

// The ASCII punctuation that Markdown acts on somewhere in a line: emphasis,
// code, links and images, autolinks (":" of a scheme, "." of "www.", "@" of
// an address), HTML and entities, cells, strikethrough, math, GitHub's
// references to issues and people, and the backslash itself. Backslash
// escapes of ASCII punctuation read as the character in every flavour; the
// other punctuation ( , ' " - = ; / ? % ^ ) acts only at a line's start,
// which a cell's text never is.
constexpr std::string_view activeCharacters = "\\`*_{}[]()<>#+!|~&@:.$";

std::string recordCell(int32_t record, std::string_view name) {
  return std::to_string(record) + (name.empty() ? "" : " ") + markdownText(name);
}

std::string row(std::initializer_list<std::string_view> cells) {
  std::string line = "|";
  for (std::string_view cell : cells) {
    line += ' ';
    line += cell;
    line += " |";
  }
  return line + '\n';
}

}  // namespace

std::string markdownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto appendActive = [&out](std::string_view plain) {
    for (char c : plain) {
      if (activeCharacters.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  };
  // A control or a byte of no character as escaped() writes it, in runs
  // between the backslashes and quotes, which it would escape its own way.
  while (!text.empty()) {
    const size_t stop = text.find_first_of("\\\"");
    appendActive(escaped(text.substr(0, stop)));
    if (stop == std::string_view::npos) break;
    appendActive(text.substr(stop, 1));
    text.remove_prefix(stop + 1);
  }
  return out;
}

std::string markdownDiff(const PatchContents& patch) {
  std::string text;
  if (!patch.about.title.empty()) text += "# " + markdownText(patch.about.title) + "\n\n";
  if (!patch.about.author.empty()) text += "By " + markdownText(patch.about.author) + "\n\n";
  if (!patch.about.description.empty()) text += markdownText(patch.about.description) + "\n\n";
  if (patch.changes.empty()) {
    text += "No field differs.\n";
  } else {
    text += row({"Section", "Record", "Field", "Old", "New"});
    text += row({"---", "---", "---", "---", "---"});
    for (const ListedChange& listed : patch.changes) {
      const FieldChange& change = listed.change;
      std::string oldCell = markdownText(listed.oldText);
      std::string newCell = markdownText(listed.newText);
      // The same text both sides: the bytes tell the change.
      if (listed.oldText == listed.newText) {
        oldCell += " \\(" + hexBytes(change.before(), true) + "\\)";
        newCell += " \\(" + hexBytes(change.after(), true) + "\\)";
      }
      text += row({sectionName(change.address.section), recordCell(change.address.record, listed.recordName),
                   markdownText(fieldName(change.address.section, change.address.field)), oldCell, newCell});
    }
  }
  if (!patch.notes.empty()) {
    text += "\nTexts that differ where the tables do not (a patch cannot carry them):\n\n";
    for (const TextNote& note : patch.notes) {
      text += "- " + sectionName(note.address.section) + ' ' + recordCell(note.address.record, note.recordName) + ", " +
              markdownText(fieldName(note.address.section, note.address.field)) + ": the text at " +
              std::to_string(note.textOffset) + ": " + markdownText(note.oldText) + " -> " +
              markdownText(note.newText) + '\n';
    }
  }
  return text;
}

}  // namespace tabulith
