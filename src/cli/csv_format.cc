/*
 * Writes single CSV cells and reads whole CSV texts back. For writing, guardedText marks a text
 * that a spreadsheet would change and csvCell does the quoting; for reading, readCsv undoes the
 * quoting and unguardedCell removes the mark. The guard therefore goes on before the quotes and
 * comes off after them.
 */
#include "cli/csv_format.h"

namespace tabulith {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `word` must be in lower case, as only the letters of `text` are folded.
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Whether a spreadsheet takes `text` as the text it is.
bool readsAsText(std::string_view text) {
  if (text.empty()) return true;
  if (!isAsciiLetter(text.front())) return false;
  for (char c : text) {
    if (isDigit(c)) return false;
  }
  return !equalsIgnoringCase(text, "true") && !equalsIgnoringCase(text, "false");
}

}  // namespace

std::string csvCell(std::string_view value) {
  // Both separators call for quotes, because readCsv ends an unquoted first cell at either. The
  // text a"b becomes "a""b".
  if (value.find_first_of(",;\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string guardedText(std::string_view text) {
  if (readsAsText(text)) return std::string(text);
  return "'" + std::string(text);
}

std::string_view unguardedCell(std::string_view cell) {
  // One apostrophe only: guardedText turns 'x into ''x, and this gives 'x back.
  if (!cell.empty() && cell.front() == '\'') cell.remove_prefix(1);
  return cell;
}

bool looksLikeJson(std::string_view text) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, byteOrderMark.size()) == byteOrderMark) text.remove_prefix(byteOrderMark.size());
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

// Goes through the text once, `at` being the next byte to read: the outer loop takes a row, the
// inner one a cell. A problem ends the reading at once, with the rows before it kept and the
// broken row left out.
CsvReading readCsv(std::string_view text) {
  CsvReading reading;
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, byteOrderMark.size()) == byteOrderMark) text.remove_prefix(byteOrderMark.size());

  size_t at = 0;
  size_t rowNumber = 0;
  bool separatorKnown = false;
  auto lineEndAt = [&](size_t i) { return i < text.size() && (text[i] == '\r' || text[i] == '\n'); };
  auto skipLineEnd = [&] {
    // CRLF, a lone CR and a lone LF each count as one line end.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  };
  while (at < text.size()) {
    ++rowNumber;
    if (lineEndAt(at)) {  // a blank line
      // The row was counted already, so after a header and a blank line the next row is number 3.
      skipLineEnd();
      continue;
    }
    CsvRow row;
    row.number = rowNumber;
    while (true) {
      std::string cell;
      if (at < text.size() && text[at] == '"') {
        ++at;
        while (true) {
          if (at >= text.size()) {
            reading.problem = "row " + std::to_string(rowNumber) + ": the file ends inside a quoted cell";
            return reading;
          }
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              cell += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          // Separators and line ends are plain content here, so a quoted cell over two lines still
          // belongs to one numbered row.
          cell += text[at++];
        }
        if (at < text.size() && !lineEndAt(at) && text[at] != ',' && text[at] != ';') {
          reading.problem = "row " + std::to_string(rowNumber) + ", cell " + std::to_string(row.cells.size() + 1) +
                            ": text after the closing quote";
          return reading;
        }
      } else {
        // Once the separator is known the other one is content: with semicolons, 1,5;2 gives the
        // cells 1,5 and 2.
        while (at < text.size() && !lineEndAt(at) &&
               !(separatorKnown ? text[at] == reading.separator : (text[at] == ',' || text[at] == ';'))) {
          cell += text[at++];
        }
      }
      row.cells.push_back(std::move(cell));
      if (at < text.size() && !separatorKnown && (text[at] == ',' || text[at] == ';')) reading.separator = text[at];
      // Settled by the first cell whatever follows it, so a first row of a single cell fixes the
      // comma for the whole text.
      separatorKnown = true;
      if (at < text.size() && text[at] == reading.separator) {
        // The next turn adds a cell even when the row ends here: a,b, gives three cells, the last
        // one empty.
        ++at;
        continue;
      }
      if (at < text.size() && !lineEndAt(at)) {  // the other separator, after a quoted cell
        reading.problem = "row " + std::to_string(rowNumber) + ", cell " + std::to_string(row.cells.size()) +
                          ": text after the closing quote";
        return reading;
      }
      skipLineEnd();
      break;
    }
    reading.rows.push_back(std::move(row));
  }
  return reading;
}

}  // namespace tabulith
