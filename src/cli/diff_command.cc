/*
 * Compares the tables of two game files field by field and reports the differences as text lines,
 * a JSON patch or a Markdown page. runDiff reads the table bytes of both files, changedFields
 * turns them into a list of changes, and each change then gets its record name and value texts.
 * The same changes are laid over OLD in readOldTexts, so that differingTexts can find references
 * that agree with NEW's while the text they point to does not. One PatchContents gathers the
 * result, and no difference is printed until both files are read and closed.
 */
#include "cli/diff_command.h"

#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "base/message.h"
#include "cli/command_setup.h"
#include "cli/diff_markdown.h"
#include "cli/field_change.h"
#include "cli/field_report.h"
#include "cli/patch_document.h"
#include "schema/field_values.h"
#include "schema/reference.h"

namespace tabulith {

namespace {

// Walks the catalog in section, record and field order, which becomes the order of the output.
// Both vectors must hold the whole table area, since the copies check no bounds.
std::vector<FieldChange> changedFields(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  std::vector<FieldChange> changes;
  for (int32_t section = 0; section < sectionCount; ++section) {
    const SectionDef& def = sectionTable[section];
    for (int32_t record = 0; record < def.recordCount; ++record) {
      for (int32_t field = 0; field < def.fieldCount; ++field) {
        FieldChange change{{section, record, field}, {}, {}};
        // The offset counts from the start of the file but the vectors start at tablesBegin(), so
        // a field at tablesBegin() + 12 is read from index 12.
        const auto at = static_cast<size_t>(change.offset() - tablesBegin());
        const auto size = static_cast<size_t>(change.size());
        std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(at), size, change.oldBytes.begin());
        std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(at), size, change.newBytes.begin());
        // Both arrays start zeroed and only `size` bytes are filled, so for a one-byte field the
        // three left over are equal and comparing whole arrays compares just the field.
        if (change.oldBytes != change.newBytes) changes.push_back(change);
      }
    }
  }
  return changes;
}

// What OLD holds of the reference fields: their texts with the changes laid
// over its tables (which are then NEW's), and the record names.
struct OldTexts {
  std::vector<std::string> texts;  // of referenceFieldAddresses(), in order
  std::vector<std::string> recordNames[sectionCount];
};

// The names come from `target` as it stands, the texts from the patched view. differingTexts pairs
// texts[i] with referenceFieldAddresses()[i], so no address may be skipped here.
OldTexts readOldTexts(TargetFile& target, std::span<const FieldChange> changes) {
  OldTexts old;
  for (int32_t section = 0; section < sectionCount; ++section) {
    for (int32_t record = 0; record < sectionTable[section].recordCount; ++record) {
      old.recordNames[section].push_back(recordName(target, section, record));
    }
  }
  TargetFile patched = withChangesLaidOver(target, changes);
  const ValueChoices choices = commandChoices(patched);
  for (const FieldAddress& address : referenceFieldAddresses()) {
    old.texts.push_back(readFieldReport(patched, address, choices).text);
  }
  return old;
}

// The reference fields whose text in NEW differs from what OLD holds at the
// same offset, once for each offset.
std::vector<TextNote> differingTexts(const OldTexts& old, TargetFile& after) {
  std::vector<TextNote> notes;
  std::set<int32_t> offsets;
  const std::span<const FieldAddress> fields = referenceFieldAddresses();
  const ValueChoices choices = commandChoices(after);
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldReport report = readFieldReport(after, fields[i], choices);
    if (report.text == old.texts[i]) continue;
    const int32_t offset = refToOffset(readRefAt(after, report.offset));
    // insert() reports false for an offset already noted: when two fields with differing texts
    // point at 228200, only the first in address order gives a note.
    if (!offsets.insert(offset).second) continue;
    notes.push_back(
        {fields[i], offset, old.recordNames[fields[i].section][fields[i].record], old.texts[i], report.text});
  }
  return notes;
}

// One line for a reader:
//   Units 0 "Sandrunner" Name code ref.: text at 228200: Sandrunner -> Sandrider (not in a patch)
std::string noteLine(const TextNote& note) {
  return fieldLabel(note.address, note.recordName) + ": text at " + std::to_string(note.textOffset) + ": " +
         note.oldText + " -> " + note.newText + " (not in a patch)";
}

}  // namespace

void defineDiff(CommandSetup& setup, DiffOptions& options) {
  CLI::App& command = setup.command();
  setup.gameFileArgument("OLD", "The file before", options.oldFile);
  setup.gameFileArgument("NEW", "The file after", options.newFile);
  command
      .add_option("--format", options.format,
                  "text (default), json: a patch for apply, or markdown: a table to post on a forum or in a pull "
                  "request")
      ->type_name("FORMAT")
      ->transform(checkedChoice<DiffFormat>(
          {{"text", DiffFormat::text}, {"json", DiffFormat::json}, {"markdown", DiffFormat::markdown}}));
  command.add_option("--title", options.about.title, "json, markdown: the patch's title")->type_name("TEXT");
  command.add_option("--author", options.about.author, "json, markdown: who made it")->type_name("TEXT");
  command.add_option("--description", options.about.description, "json, markdown: what it does")->type_name("TEXT");
  command.footer("Exit status: 0 nothing differs, 1 fields (or texts they point to) do, 2 trouble.");
}

int runDiff(const DiffOptions& options, CommandStreams& streams) {
  std::ostream& out = streams.out;
  std::ostream& errors = streams.errors;
  CommandFiles& files = streams.files;
  if (options.format == DiffFormat::text && !options.about.empty()) {
    errors << messagePrefix
           << "--title, --author and --description go into a patch: give --format json (or markdown)\n";
    return exitFailed;
  }
  // Each file's failure is its own: the report names the file it met.
  TargetFile oldTarget, newTarget;
  // A failure on OLD short-circuits the test, so NEW is not tried. Either failure returns
  // exitFailed, because status 1 here means a difference was found.
  if (openCommandTarget(options.oldFile, TargetAccess::read, files, oldTarget, errors) != TargetOpening::opened ||
      openCommandTarget(options.newFile, TargetAccess::read, files, newTarget, errors) != TargetOpening::opened) {
    return exitFailed;
  }
  const std::vector<uint8_t> before = tableBytes(oldTarget);
  PatchContents patch;
  patch.about = options.about;
  patch.madeFrom = sha256(before);
  const std::vector<uint8_t> after = tableBytes(newTarget);
  patch.madeTo = sha256(after);
  const std::vector<FieldChange> fields = changedFields(before, after);
  std::vector<ListedChange>& changes = patch.changes;
  // The record names each value may name, once for each file.
  const ValueChoices oldChoices = commandChoices(oldTarget);
  const ValueChoices newChoices = commandChoices(newTarget);
  for (const FieldChange& change : fields) {
    ListedChange listed{change, {}, {}, {}};
    // The label is OLD's name for the record. Each text below is read with its own file's choices,
    // so a value that names a renamed record shows the old name before and the new one after.
    listed.recordName = recordName(oldChoices, change.address.section, change.address.record);
    listed.oldText = readFieldReport(oldTarget, change.address, oldChoices).text;
    listed.newText = readFieldReport(newTarget, change.address, newChoices).text;
    changes.push_back(std::move(listed));
  }
  // Must come before the files are closed, as both calls still read through the targets.
  patch.notes = differingTexts(readOldTexts(oldTarget, fields), newTarget);
  // Kept in a variable so that NEW is closed too, and can report its own failure, even when
  // closing OLD failed.
  const bool oldClosed = closeReadTarget(oldTarget, options.oldFile, errors);
  if (!closeReadTarget(newTarget, options.newFile, errors) || !oldClosed) return exitFailed;

  if (options.format == DiffFormat::json) {
    out << writePatch(patch);
  } else if (options.format == DiffFormat::markdown) {
    out << markdownDiff(patch);
  } else {
    for (const ListedChange& change : changes) out << changeLine(change) << '\n';
    for (const TextNote& note : patch.notes) out << noteLine(note) << '\n';
  }
  // A differing text alone gives exitFound too, even though the list of changes is then empty.
  return changes.empty() && patch.notes.empty() ? exitDone : exitFound;
}

}  // namespace tabulith
