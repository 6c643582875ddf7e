/*
 * Reads a CSV table and turns the cells that differ from the game file into field changes.
 * readHeader maps columns to field slots, pickSection settles the section when the header fits
 * both, and TableImport checks the rows one by one and gathers changes, problems and warnings. One
 * problem anywhere stops the import, but reading goes on so that the user sees the faults
 * together. The sorted changes go to finishChanges, and nothing is handed to it before the whole
 * table has passed.
 */
#include "cli/import_command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "base/escaped.h"
#include "base/message.h"
#include "cli/change_finish.h"
#include "cli/command_setup.h"
#include "cli/csv_format.h"
#include "cli/field_change.h"
#include "cli/field_lookup.h"
#include "cli/field_report.h"
#include "cli/input_file.h"
#include "cli/problem_list.h"
#include "cli/table_csv.h"
#include "cli/value_refusal.h"
#include "schema/value_input.h"

namespace tabulith {

namespace {

// What a header cell stands for: a field's slot, or one of these.
constexpr int32_t indexSlot = -2;
// The three markers are negative, so a test for slot >= 0 is enough to pick out real fields.
constexpr int32_t nameSlot = -1;
// A header with such a cell is refused in readHeader, so this marker does not get as far as the
// rows.
constexpr int32_t unknownSlot = -3;

// The columns of a section's table, by name.
std::vector<std::pair<std::string, int32_t>> sectionColumns(int32_t section) {
  // Index and Name stand first, ahead of the field columns, and columnSlot takes the first match.
  std::vector<std::pair<std::string, int32_t>> columns = {{indexColumn, indexSlot}, {nameColumn, nameSlot}};
  const std::vector<std::string>& names = fieldColumnNames(section);
  for (size_t field = 0; field < names.size(); ++field) columns.emplace_back(names[field], static_cast<int32_t>(field));
  return columns;
}

std::optional<int32_t> columnSlot(const std::vector<std::pair<std::string, int32_t>>& columns, std::string_view name) {
  for (const auto& [column, slot] : columns) {
    if (equalIgnoringCase(column, name)) return slot;
  }
  return std::nullopt;
}

// The table's section and what each of its columns holds; false with every
// fault of the header in `problems`.
struct TableLayout {
  int32_t section = unitsSection;
  // The header's columns are every one a column of both sections: the rows
  // tell which (pickSection).
  bool eitherSection = false;
  // Runs parallel to the header's cells: slots[i] tells what cell i of a row holds, once the row
  // has the same number of cells.
  std::vector<int32_t> slots;  // by column
};

// Works in two passes: the first counts how many cells each section knows, to choose the section;
// the second maps the cells to slots of that section and notes the faults. The list must come in
// empty, as the result is whether it still is.
bool readHeader(const CsvRow& header, TableLayout& layout, ProblemList& problems) {
  // The section whose columns the header names most of.
  size_t known[sectionCount] = {};
  size_t shared = 0;  // columns of both
  const auto unitColumns = sectionColumns(unitsSection);
  const auto structureColumns = sectionColumns(structuresSection);
  for (const std::string& cell : header.cells) {
    const bool unit = columnSlot(unitColumns, cell).has_value();
    const bool structure = columnSlot(structureColumns, cell).has_value();
    known[unitsSection] += unit ? 1 : 0;
    known[structuresSection] += structure ? 1 : 0;
    shared += unit && structure ? 1 : 0;
  }
  // A tie goes to Units for now; pickSection may change that when eitherSection is set.
  layout.section = known[structuresSection] > known[unitsSection] ? structuresSection : unitsSection;
  // Both counts equal shared when no recognised column belongs to one section alone. With three
  // shared columns the counts are 3, 3 and 3; one more that only Units has makes them 4, 3 and 3,
  // and Units is certain. The test for shared > 0 leaves out a header with no known column, where
  // all three are 0.
  layout.eitherSection = shared > 0 && known[unitsSection] == shared && known[structuresSection] == shared;
  const auto columns = sectionColumns(layout.section);
  const std::string dump =
      layout.eitherSection ? std::string("Units or the Structures table") : sectionName(layout.section) + " table";
  // Maps a slot to the first cell that had it, so a repeated column can point back to it. Unknown
  // cells stay out, and two of them are reported as unknown, not as repeats.
  std::map<int32_t, size_t> seen;
  for (size_t i = 0; i < header.cells.size(); ++i) {
    const std::optional<int32_t> slot = columnSlot(columns, header.cells[i]);
    layout.slots.push_back(slot.value_or(unknownSlot));
    if (!slot) {
      problems.add("row 1, cell " + std::to_string(i + 1) + ": " + escapedQuoted(header.cells[i]) +
                   " is no column of the " + dump);
    } else if (const auto [at, inserted] = seen.emplace(*slot, i); !inserted) {
      problems.add("row 1, cell " + std::to_string(i + 1) + ": column " + escapedQuoted(header.cells[i]) +
                   " again (cell " + std::to_string(at->second + 1) + " has it)");
    }
  }
  // Any columns will do, the Index among them: the fields left out keep
  // their values.
  if (!seen.contains(indexSlot)) {
    problems.add("row 1: no column \"Index\", which tells each row's record");
  }
  if (std::none_of(layout.slots.begin(), layout.slots.end(), [](int32_t slot) { return slot >= 0; })) {
    problems.add("row 1: no column of a field: a table changes the fields it has columns for, the others keep "
                 "their values");
  }
  return problems.empty();
}

// A record's number as the Index column gives it.
std::optional<int32_t> recordNumber(std::string_view cell, int32_t section) {
  // Three digits at most keep the sum small and cover the records. "007" gives 7, while "1000",
  // "-1" and "7.0" give nothing.
  if (cell.empty() || cell.size() > 3) return std::nullopt;
  int32_t number = 0;
  for (char c : cell) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number >= sectionTable[section].recordCount) return std::nullopt;
  return number;
}

// For a header whose columns both sections have: the section whose
// records the Index cells reach (Units has more), or else whose names the
// Name cells give in more rows. False, with a problem, when the rows do not
// tell; else the layout's columns are that section's.
bool pickSection(TargetFile& target, const std::vector<CsvRow>& rows, TableLayout& layout, ProblemList& problems) {
  if (!layout.eitherSection) return true;
  // readHeader has refused a header without Index, so this finds one; Name is optional and may
  // give end().
  const auto indexAt = std::find(layout.slots.begin(), layout.slots.end(), indexSlot);
  const auto nameAt = std::find(layout.slots.begin(), layout.slots.end(), nameSlot);
  // Stays true while the Index cells seen so far are possible for the section. The Units entry is
  // not cleared, since Units is the larger table.
  bool reached[sectionCount] = {true, true};
  size_t named[sectionCount] = {};
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& cells = rows[i].cells;
    const auto index = static_cast<size_t>(indexAt - layout.slots.begin());
    if (cells.size() != layout.slots.size()) continue;  // a ragged row, told later
    const std::string_view cell = unguardedCell(cells[index]);
    const std::optional<int32_t> inUnits = recordNumber(cell, unitsSection);
    const std::optional<int32_t> inStructures = recordNumber(cell, structuresSection);
    if (inUnits && !inStructures) reached[structuresSection] = false;
    if (nameAt == layout.slots.end()) continue;
    const std::string_view name = unguardedCell(cells[static_cast<size_t>(nameAt - layout.slots.begin())]);
    for (int32_t section = 0; section < sectionCount; ++section) {
      const std::optional<int32_t> record = section == unitsSection ? inUnits : inStructures;
      // A row can count for both sections when their records of that number share a name, which
      // leaves the comparison unchanged.
      if (record && name == recordName(target, section, *record)) ++named[section];
    }
  }
  // The Index evidence outweighs the names: one row whose number is beyond Structures settles it
  // for Units, even if more names fit Structures.
  if (!reached[structuresSection] || named[unitsSection] > named[structuresSection]) {
    layout.section = unitsSection;
  } else if (named[structuresSection] > named[unitsSection]) {
    layout.section = structuresSection;
  } else {
    problems.add("row 1: both the Units and the Structures table have these columns: give the Name column as dump "
                 "writes it, or a column only one of them has, to tell which");
    return false;
  }
  // A shared column can have a different slot in each section, so the slots are looked up again.
  // The dereference holds because the header passed with no unknown cell, and eitherSection means
  // its columns exist in both.
  layout.slots.clear();
  const auto columns = sectionColumns(layout.section);
  for (const std::string& cell : rows.front().cells) layout.slots.push_back(*columnSlot(columns, cell));
  return true;
}

// A cell of a row that names the record by a name it does not have now, nor
// once the changes are written.
struct NameCell {
  size_t row;
  int32_t record;
  std::string name;
};

// Collects what the rows ask for without writing to the file. readRow runs for all rows first,
// then checkNames, which needs the complete set of changes. The view, the layout and the header
// are held by reference and must outlive the object.
class TableImport {
 public:
  TableImport(TargetFile& view, const TableLayout& layout, const std::vector<std::string>& header)
      : view_(view), layout_(layout), header_(header), choices_(commandChoices(view)) {}

  // A wrong cell count, a bad Index or a repeated record ends the row with one problem, since its
  // cells could not be matched to a record. Faults in single cells are gathered, and the rest of
  // the row is still read.
  void readRow(const CsvRow& row) {
    const std::string at = "row " + std::to_string(row.number);
    if (row.cells.size() != header_.size()) {
      problems_.add(at + ": " + std::to_string(row.cells.size()) + " cells, the header row has " +
                    std::to_string(header_.size()));
      return;
    }
    const int32_t section = layout_.section;
    std::optional<int32_t> record;
    for (size_t i = 0; i < row.cells.size(); ++i) {
      // The Index column may stand anywhere, so it is found in a pass of its own before the other
      // cells, which need the record.
      if (layout_.slots[i] != indexSlot) continue;
      const std::string_view cell = unguardedCell(row.cells[i]);
      record = recordNumber(cell, section);
      if (!record) {
        problems_.add(at + ": no record " + escapedQuoted(cell) + " in " + sectionName(section) + " (0 to " +
                      std::to_string(sectionTable[section].recordCount - 1) + ")");
        return;
      }
    }
    // The record is set here: the header has an Index column and the row has as many cells as the
    // header. emplace keeps the first row's number, for the message about a second one.
    if (const auto [seen, inserted] = rows_.emplace(*record, row.number); !inserted) {
      problems_.add(at + ": record " + std::to_string(*record) + " again (row " + std::to_string(seen->second) +
                    " has it)");
      return;
    }
    for (size_t i = 0; i < row.cells.size(); ++i) {
      const std::string_view cell = unguardedCell(row.cells[i]);
      if (layout_.slots[i] == nameSlot) {
        // A difference is only noted for now, because a name reference changed in this row may
        // make the cell right.
        if (cell != recordName(view_, section, *record)) names_.push_back({row.number, *record, std::string(cell)});
      } else if (layout_.slots[i] >= 0) {
        readCell(at + ", column " + escapedQuoted(header_[i]), {section, *record, layout_.slots[i]}, cell);
      }
    }
  }

  // Name cells are the texts the records' name references point to, for a
  // reader: one may differ from the file where the row changes its Name
  // code ref. and gives the new name, which the changes show. Any other is
  // a warning, never a refusal: a spreadsheet that drops the apostrophe
  // before "007" or "Jan 2" reads them as a number or a date.
  void checkNames(TargetFile& target) {
    if (names_.empty()) return;
    // The names are read again with the changes laid over the file. If a row points the reference
    // at the text "Dust Crawler" and its Name cell says the same, the cell differs from the old
    // name but matches here, and no warning is given.
    TargetFile changed = withChangesLaidOver(target, changes_);
    for (const NameCell& cell : names_) {
      const std::string now = recordName(changed, layout_.section, cell.record);
      if (cell.name == now) continue;
      // True for a name that guardedText would alter, which is the sort a spreadsheet may convert.
      const bool misread = guardedText(now) != now;
      warnings_.add("row " + std::to_string(cell.row) + ", column \"Name\": " + escapedQuoted(cell.name) +
                    " is not the record's name " + escapedQuoted(now) +
                    (misread ? " (a spreadsheet may have read the name as a number or a date)" : "") +
                    "; the column is not read: a record is renamed through its column \"Name code ref.\", the "
                    "offset of the text it names it by");
    }
  }

  std::vector<FieldChange>& changes() { return changes_; }
  const ProblemList& problems() const { return problems_; }
  const ProblemList& warnings() const { return warnings_; }

 private:
  // Compares one cell with the field's present value and adds a change, a problem or nothing.
  // Parsing comes after the cheap test on the text.
  void readCell(const std::string& at, FieldAddress address, std::string_view cell) {
    const FieldReport report = readFieldReport(view_, address, choices_);
    // A cell left as the dump wrote it ends here, so an untouched table gives no changes.
    if (cell == report.valueForm) return;
    // all_of is true for an empty range, so "" and a cell of spaces both count as blank.
    const bool blank = std::all_of(cell.begin(), cell.end(), [](char c) { return c == ' '; });
    // An empty cell of houses or structures holds none of them; any other
    // field has no empty value.
    const bool flagList = fieldTypeInfo(report.type).editor == FieldEditor::flagList;
    if (blank && !flagList) {
      problems_.add(at + ": the cell is empty: give the field's value (the file holds " +
                    escapedQuoted(report.valueForm) + "); only a cell of houses or structures may be empty, for none");
      return;
    }
    // A blank list of flags is parsed as the word none, so it takes the same path and the same
    // checks as a typed value.
    const ValueInput input = parseFieldInput(report.type, blank ? "none" : cell, report.bytes(), choices_);
    if (input.refusal != InputRefusal::none) {
      problems_.add(at + ": " + refusalText(input, report.type, choices_));
      return;
    }
    // The same value can be written in more than one way, so equal bytes are no change. The
    // comparison covers the field's size, not the whole array.
    if (std::equal(report.bytes().begin(), report.bytes().end(), input.bytes.begin())) return;
    // The old bytes go along with the new ones, as the file held them when the cell was read.
    changes_.push_back({address, report.raw, input.bytes});
  }

  TargetFile& view_;
  const TableLayout& layout_;
  const std::vector<std::string>& header_;
  // Built once, when the object is made, because it reads the names of both sections and readCell
  // needs it for each field.
  const ValueChoices choices_;
  std::map<int32_t, size_t> rows_;  // record, its row
  std::vector<NameCell> names_;
  std::vector<FieldChange> changes_;
  ProblemList problems_;
  ProblemList warnings_;
};

// Writes the problems one by one and then a line with their number, so the count and the word that
// nothing was written come last.
void reportProblems(const ProblemList& problems, const std::string& csvName, const TargetPath& target,
                    std::ostream& errors) {
  problems.write(errors, std::string(messagePrefix) + csvName + ": ");
  errors << messagePrefix << csvName << ": " << counted(problems.size(), "problem") << "; nothing written to "
         << target.shown << '\n';
}

}  // namespace

void defineImport(CommandSetup& setup, ImportOptions& options) {
  CLI::App& command = setup.command();
  command.add_option("CSV", options.csv, "The table (as dump writes it, or a spreadsheet saves it), or -")
      ->required()
      ->type_name("");
  setup.gameFileOption(options.target);
  command.add_flag("--dry-run", options.dryRun, "Check and list the changes, write nothing");
  command.footer("Every cell that differs from the file is a change, checked by the editor's rules first. Any "
                 "columns will do, Index and at least one field among them: the fields left out keep their values.\n"
                 "Exit status: 0 all written (or, with --dry-run, checked); 1 refused, every fault listed by row and "
                 "column, nothing written; 2 a file operation failed, the file is as it was.");
}

int runImport(const ImportOptions& options, CommandStreams& streams) {
  std::istream& in = streams.in;
  std::ostream& out = streams.out;
  std::ostream& errors = streams.errors;
  CommandFiles& files = streams.files;
  const std::string csvName = options.csv == "-" ? "standard input" : escaped(options.csv);
  std::string text, reason;
  // An overlong text counts as a successful read, so it is given a reason here, and the one test
  // below then covers both this and a failed read.
  if (readInputText(options.csv, in, files.standardInput, csvSizeLimit, text, reason) && text.size() > csvSizeLimit) {
    reason = "larger than " + std::to_string(csvSizeLimit >> 10) + " KiB: no dump of a table is that large";
    text.clear();
  }
  if (!reason.empty()) {
    errors << messagePrefix << csvName << ": " << reason << '\n';
    return exitRefused;
  }
  // Tested before readCsv, so a patch given by mistake leads to a pointer to the right command
  // instead of a list of CSV faults.
  if (looksLikeJson(text)) {
    errors << messagePrefix << csvName << ": this looks like a patch (JSON), not a CSV table: use tabulith apply "
           << (options.csv == "-" ? std::string("-") : csvName) << "; nothing written to " << options.target.shown
           << '\n';
    return exitRefused;
  }
  const CsvReading csv = readCsv(text);
  if (!csv.problem.empty() || csv.rows.empty()) {
    errors << messagePrefix << csvName << ": "
           << (csv.rows.empty() && csv.problem.empty() ? "no header row: the file is empty" : csv.problem)
           << "; nothing written to " << options.target.shown << '\n';
    return exitRefused;
  }
  ProblemList problems;
  TableLayout layout;
  // The header is judged before the game file is opened, so a table with a bad one costs no access
  // to the file.
  if (!readHeader(csv.rows.front(), layout, problems)) {
    reportProblems(problems, csvName, options.target, errors);
    return exitRefused;
  }

  TargetFile target;
  // A dry run asks for read access, so it also works on a file that the user may not write.
  const TargetAccess access = options.dryRun ? TargetAccess::read : TargetAccess::write;
  const TargetOpening opening = openCommandTarget(options.target, access, files, target, errors);
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  // Comes after opening, as it may have to compare Name cells with names in the file, and before
  // TableImport, which relies on the final section and slots.
  if (!pickSection(target, csv.rows, layout, problems)) {
    reportProblems(problems, csvName, options.target, errors);
    return exitRefused;
  }
  TableImport table(target, layout, csv.rows.front().cells);
  // Row 0 is the header. The loop does not stop at a faulty row, so one run reports the problems
  // of them all.
  for (size_t i = 1; i < csv.rows.size(); ++i) table.readRow(csv.rows[i]);
  table.checkNames(target);
  // Warnings are written even when problems refuse the table afterwards, and on their own they do
  // not stop the import.
  table.warnings().write(errors, std::string(messagePrefix) + "warning: " + csvName + ": ");
  if (!table.problems().empty()) {
    reportProblems(table.problems(), csvName, options.target, errors);
    return exitRefused;
  }
  std::vector<FieldChange>& changes = table.changes();
  // Rows and columns may come in any order; sorting makes the changes follow the address instead.
  // Repeated records and columns are refused, so no address occurs twice.
  std::sort(changes.begin(), changes.end(),
            [](const FieldChange& a, const FieldChange& b) { return a.address < b.address; });
  // A table with just a header row ends here too. The file is closed before the message, so a
  // failed close is not followed by a report of success.
  if (changes.empty()) {
    if (!closeReadTarget(target, options.target, errors)) return exitFailed;
    out << csvName << ": every cell matches " << options.target.shown << "; nothing written\n";
    return exitDone;
  }
  // From here finishChanges takes over the open target, with the dry-run flag telling it whether
  // to write, and its result is the exit status.
  ChangeEnding ending;
  ending.dryRun = options.dryRun;
  return finishChanges(target, options.target, files, changes, ending, out, errors);
}

}  // namespace tabulith
