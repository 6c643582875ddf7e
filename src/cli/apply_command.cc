#include "cli/apply_command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/escaped.h"
#include "base/message.h"
#include "cli/change_finish.h"
#include "cli/command_setup.h"
#include "cli/field_change.h"
#include "cli/field_report.h"
#include "cli/input_file.h"
#include "cli/patch_document.h"
#include "cli/problem_list.h"
#include "cli/value_refusal.h"
#include "schema/value_form.h"
#include "schema/value_input.h"

namespace tabulith {

namespace {

// A patch as apply holds it: its name for messages, what it says, and its
// changes the way round they are to be written (reversed: each change's
// `oldBytes` the patch's new ones, which the file must hold).
struct LoadedPatch {
  std::string name;
  PatchReading reading;
  // Changes whose bytes in the file differ from what the patch expects,
  // written over with --force.
  size_t forcedOver = 0;
  // For each change: whether the file already holds the bytes it would
  // write, so that it is done and not written again.
  std::vector<bool> done;
};

size_t doneCount(const LoadedPatch& patch) {
  return static_cast<size_t>(std::count(patch.done.begin(), patch.done.end(), true));
}

// The texts of a patch's changes as the file would show them: `before`
// the file with every change's old bytes laid over it, `after` with its
// new ones (a patch changes a field once, so each field reads the patch's
// own value), each with its record names.
struct PatchValues {
  TargetFile before;
  TargetFile after;
  ValueChoices beforeChoices;
  ValueChoices afterChoices;
};

PatchValues patchValues(TargetFile& file, std::span<const FieldChange> changes) {
  std::vector<FieldChange> backwards;
  backwards.reserve(changes.size());
  for (const FieldChange& change : changes) backwards.push_back({change.address, change.newBytes, change.oldBytes});
  PatchValues values{withChangesLaidOver(file, backwards), withChangesLaidOver(file, changes), {}, {}};
  values.beforeChoices = commandChoices(values.before);
  values.afterChoices = commandChoices(values.after);
  return values;
}

// A field's value text for a message: an empty one (a reference to an
// empty text) as "".
std::string valueText(TargetFile& file, FieldAddress address, const ValueChoices& choices) {
  std::string text = readFieldReport(file, address, choices).text;
  return text.empty() ? "\"\"" : text;
}

// A change that finds neither its old nor its new bytes, with values:
//   Units 2 "Dust Crawler" Cost is 300 here; the patch expects 250 (-> 275) [2c01, fa00 -> 1301]
// the bytes in brackets: the file's, then the patch's old and new.
std::string mismatchText(const FieldChange& change, std::span<const uint8_t> held, TargetFile& file,
                         const ValueChoices& fileChoices, PatchValues& values, bool reverse) {
  const FieldAddress address = change.address;
  return fieldLabel(address, recordName(fileChoices, address.section, address.record)) + " is " +
         valueText(file, address, fileChoices) + " here; " +
         (reverse ? "undoing the patch expects " : "the patch expects ") +
         valueText(values.before, address, values.beforeChoices) + " (-> " +
         valueText(values.after, address, values.afterChoices) + ") [" + hexBytes(held) + ", " +
         hexBytes(change.before()) + " -> " + hexBytes(change.after()) + ']';
}

// Checks each change against the file: one whose bytes the file holds is
// to be written; one whose new bytes it holds already is done; one that
// finds neither is a problem (unless `force`), told with the values. Keeps
// what the file holds as the old bytes of each change to be written, for
// the listing and the write.
void checkAgainstFile(LoadedPatch& patch, TargetFile& file, bool force, bool reverse) {
  PatchReading& reading = patch.reading;
  patch.done.assign(reading.changes.size(), false);
  const std::vector<FieldChange> asRead = reading.changes;  // the old bytes below become the file's
  std::optional<PatchValues> values;                        // made at the first problem
  std::optional<ValueChoices> fileChoices;
  for (size_t i = 0; i < reading.changes.size(); ++i) {
    FieldChange& change = reading.changes[i];
    std::array<uint8_t, 4> now{};
    file.readBytesAt(change.offset(), now.data(), static_cast<size_t>(change.size()));
    const std::span<const uint8_t> held(now.data(), change.before().size());
    if (std::equal(held.begin(), held.end(), change.before().begin(), change.before().end())) {
      change.oldBytes = now;
      continue;
    }
    if (std::equal(held.begin(), held.end(), change.after().begin(), change.after().end())) {
      patch.done[i] = true;  // its old bytes kept: the tables before the patch are told from them
      continue;
    }
    if (force) {
      ++patch.forcedOver;
    } else {
      if (!values) {
        values.emplace(patchValues(file, asRead));
        fileChoices.emplace(commandChoices(file));
      }
      reading.problems.push_back(
          {reading.numbers[i], mismatchText(change, held, file, *fileChoices, *values, reverse)});
    }
    change.oldBytes = now;
  }
}

// The lines that say which changes the file holds already: one for a
// patch that is whole there, else one a change.
std::string doneLines(const LoadedPatch& patch, const TargetPath& target, bool reverse) {
  const size_t done = doneCount(patch);
  if (done == 0) return {};
  if (done == patch.done.size()) {
    return patch.name + ": " + target.shown +
           (reverse ? " already holds the old bytes of every change: the patch is undone\n"
                    : " already holds the new bytes of every change: the patch is applied\n");
  }
  std::string text;
  for (size_t i = 0; i < patch.done.size(); ++i) {
    if (!patch.done[i]) continue;
    text += patch.name + ": change " + std::to_string(patch.reading.numbers[i]) +
            (reverse ? ": already undone in the file\n" : ": already in the file\n");
  }
  return text;
}

// Where a change of the changes to write came from.
struct ChangeSource {
  size_t patch = 0;
  size_t index = 0;  // in the patch's changes
};

// A change as the count of refused changes takes it: the field and the
// bytes it would get, so that a change that several patches make alike
// counts once; a change the document itself refused by its patch and
// number.
struct RefusedChange {
  FieldAddress address;
  std::array<uint8_t, 4> newBytes{};
  size_t patch = 0;
  size_t number = 0;

  // Written out: libc++ 14's std::array has no operator<=> to default to.
  friend bool operator<(const RefusedChange& a, const RefusedChange& b) {
    return std::tie(a.address, a.newBytes, a.patch, a.number) < std::tie(b.address, b.newBytes, b.patch, b.number);
  }
};

RefusedChange refusedChange(const std::vector<LoadedPatch>& patches, size_t p, size_t number) {
  const PatchReading& reading = patches[p].reading;
  const auto found = std::find(reading.numbers.begin(), reading.numbers.end(), number);
  if (found == reading.numbers.end()) return {{-1, -1, -1}, {}, p, number};
  const FieldChange& change = reading.changes[static_cast<size_t>(found - reading.numbers.begin())];
  return {change.address, change.newBytes, 0, 0};
}

// The fields that patches change to different values, each with the
// messages that name them.
struct Conflicts {
  std::vector<std::string> messages;
  std::set<FieldAddress> fields;
};

// The changes of all the patches as one list, a change that two patches
// make alike taken once and one the file holds already left out; a field
// that two change to different bytes is a conflict, with a message naming
// both and the values each would give:
//   conflict: a.json change 3 sets Units 2 "Dust Crawler" Hit points to 200, c.json change 2 to 201 [c800, c900]
std::vector<FieldChange> mergeChanges(std::vector<LoadedPatch>& patches, TargetFile& file, Conflicts& conflicts) {
  std::vector<FieldChange> merged;
  std::map<FieldAddress, ChangeSource> first;
  std::vector<std::optional<PatchValues>> values(patches.size());  // made at a patch's first conflict
  std::optional<ValueChoices> fileChoices;
  const auto newText = [&](size_t p, FieldAddress address) {
    if (!values[p]) values[p].emplace(patchValues(file, patches[p].reading.changes));
    return valueText(values[p]->after, address, values[p]->afterChoices);
  };
  for (size_t p = 0; p < patches.size(); ++p) {
    const PatchReading& reading = patches[p].reading;
    for (size_t i = 0; i < reading.changes.size(); ++i) {
      const FieldChange& change = reading.changes[i];
      auto [earlier, isNew] = first.try_emplace(change.address, ChangeSource{p, i});
      if (isNew) {
        if (!patches[p].done[i]) merged.push_back(change);
        continue;
      }
      const LoadedPatch& other = patches[earlier->second.patch];
      const FieldChange& before = other.reading.changes[earlier->second.index];
      const std::span<const uint8_t> beforeBytes = before.after();
      const std::span<const uint8_t> changeBytes = change.after();
      if (std::equal(beforeBytes.begin(), beforeBytes.end(), changeBytes.begin(), changeBytes.end())) continue;
      if (!fileChoices) fileChoices.emplace(commandChoices(file));
      const FieldAddress address = change.address;
      conflicts.messages.push_back("conflict: " + other.name + " change " +
                                   std::to_string(other.reading.numbers[earlier->second.index]) + " sets " +
                                   fieldLabel(address, recordName(*fileChoices, address.section, address.record)) +
                                   " to " + newText(earlier->second.patch, address) + ", " + patches[p].name +
                                   " change " + std::to_string(reading.numbers[i]) + " to " + newText(p, address) +
                                   " [" + hexBytes(before.after()) + ", " + hexBytes(change.after()) + ']');
      conflicts.fields.insert(address);
    }
  }
  return merged;
}

// Every problem, in the order of the patches and their changes (the first
// problemListLimit of them), and how many changes were refused: a field in
// conflict counts once, however many patches change it.
void reportProblems(std::vector<LoadedPatch>& patches, const Conflicts& conflicts, const TargetPath& target,
                    std::ostream& errors) {
  std::set<RefusedChange> refused;
  ProblemList listed;
  std::string names;
  for (size_t p = 0; p < patches.size(); ++p) {
    LoadedPatch& patch = patches[p];
    names += (names.empty() ? "" : ", ") + patch.name;
    std::vector<PatchProblem>& problems = patch.reading.problems;
    std::stable_sort(problems.begin(), problems.end(),
                     [](const PatchProblem& a, const PatchProblem& b) { return a.change < b.change; });
    for (const PatchProblem& problem : problems) {
      listed.add(patch.name + ": change " + std::to_string(problem.change) + ": " + problem.what);
      const RefusedChange change = refusedChange(patches, p, problem.change);
      if (!conflicts.fields.contains(change.address)) refused.insert(change);
    }
  }
  for (const std::string& conflict : conflicts.messages) listed.add(conflict);
  listed.write(errors, std::string(messagePrefix));
  const size_t count = refused.size() + conflicts.fields.size();
  errors << messagePrefix << names << ": " << counted(count, "change") << " refused; nothing written to "
         << target.shown << '\n';
}

// Why set would not give a field the bytes `change` writes, or "" when it
// would: a reference the entry cannot store (outside the file, or to
// offset 0), a choice or a bit that no name stands for and that the field
// does not hold already. (A choice's second byte, which set leaves as it
// is, check reports.) `choices` are the file's as it will be.
std::string unsettableReason(const FieldChange& change, const ValueChoices& choices) {
  const FieldType type = sectionTable[change.address.section].fields[change.address.field].type;
  const FieldValue value = readFieldValue(type, change.after(), choices);
  if (value.kind == ValueKind::reference && !value.storable) {
    return "the reference leads to offset " + std::to_string(value.number) +
           (value.number == 0 ? ", which holds no text" : ", outside the file");
  }
  const ValueInput input = parseFieldInput(type, valueInputForm(value), change.before(), choices);
  return input.refusal != InputRefusal::none ? refusalText(input, type, choices) : std::string();
}

// A warning for each change to be written whose new value set would
// refuse: a patch carries bytes, which are written as they are (they stay
// inside the tables' fields), but a reader should know that the editor
// could not have given them.
void warnOfUnsettableValues(const std::vector<LoadedPatch>& patches, TargetFile& target,
                            std::span<const FieldChange> changes, std::ostream& errors) {
  TargetFile changed = withChangesLaidOver(target, changes);
  const ValueChoices choices = commandChoices(changed);
  ProblemList warnings;
  for (const LoadedPatch& patch : patches) {
    for (size_t i = 0; i < patch.reading.changes.size(); ++i) {
      if (patch.done[i]) continue;
      const FieldChange& change = patch.reading.changes[i];
      const std::string reason = unsettableReason(change, choices);
      if (reason.empty()) continue;
      warnings.add(patch.name + ": change " + std::to_string(patch.reading.numbers[i]) + ": " + changeName(change) +
                   ": set would refuse the new value " + hexBytes(change.after()) + " (" + reason +
                   "); the patch writes it as it is");
    }
  }
  warnings.write(errors, std::string(messagePrefix) + "warning: ");
}

// A warning for each note of the patches: a text that differs where the
// tables do not, which the patch names but cannot carry, so the file keeps
// its own.
void warnOfNotes(const std::vector<LoadedPatch>& patches, std::ostream& errors) {
  ProblemList warnings;
  for (const LoadedPatch& patch : patches) {
    for (size_t i = 0; i < patch.reading.notes.size(); ++i) {
      warnings.add(patch.name + ": note " + std::to_string(i + 1) + ": " + patch.reading.notes[i] +
                   " (not in the patch: apply writes no text, change it in the file itself)");
    }
  }
  warnings.write(errors, std::string(messagePrefix) + "warning: ");
}

// The digest of the file's tables as they were before the patch: `target`
// with the changes it holds already put back to their old bytes.
Sha256Digest tablesBeforeDone(const LoadedPatch& patch, TargetFile& target) {
  std::vector<FieldChange> undone;
  for (size_t i = 0; i < patch.done.size(); ++i) {
    if (!patch.done[i]) continue;
    const FieldChange& change = patch.reading.changes[i];
    undone.push_back({change.address, change.newBytes, change.oldBytes});
  }
  if (undone.empty()) return tablesDigest(target);
  TargetFile before = withChangesLaidOver(target, undone);
  return tablesDigest(before);
}

// What a patch says of itself, and whether the file holds (or, reversed,
// is left with) the very tables the patch was made from. `tables` is the
// digest of the file's tables before the changes (those it holds already
// put back), or after them when reversed.
std::string patchHeading(const LoadedPatch& patch, const Sha256Digest& tables, const Sha256Digest& result,
                         const TargetPath& target, bool reverse) {
  const PatchReading& reading = patch.reading;
  std::string text;
  const std::pair<const char*, const std::string*> about[] = {
      {"title", &reading.about.title}, {"author", &reading.about.author}, {"description", &reading.about.description}};
  for (const auto& [label, value] : about) {
    if (!value->empty()) text += patch.name + ": " + label + ": " + escaped(*value) + '\n';
  }
  // What the file holds once the changes are in, against what the patch
  // was made to give (undone, the patch's own digest of its start says it).
  std::string resultLine;
  if (reading.madeTo && !reverse) {
    resultLine = patch.name + ": " + target.shown + " then holds " +
                 (*reading.madeTo == result ? "exactly the tables" : "other tables than the ones") +
                 " the patch was made to give\n";
  }
  if (!reading.madeFrom) return text + resultLine;
  const bool same = *reading.madeFrom == tables;
  if (reverse) {
    text += patch.name + ": undoing it leaves " + target.shown + " with " +
            (same ? "exactly the tables" : "other tables than the ones") + " the patch was made from";
  } else {
    text += patch.name + ": made from " + (same ? "exactly the tables " : "other tables than the ones ") +
            target.shown + " holds";
    const size_t done = doneCount(patch);
    if (same && done > 0) {
      text += ", " + std::to_string(done) + " of its changes made already";
    }
  }
  if (!same) {
    text += patch.forcedOver == 0
                ? "; each change checks out field by field"
                : "; " + std::to_string(patch.forcedOver) + " of its changes find other bytes there (--force)";
  }
  return text + '\n' + resultLine;
}

}  // namespace

void defineApply(CommandSetup& setup, ApplyOptions& options) {
  CLI::App& command = setup.command();
  command
      .add_option("PATCH", options.patches,
                  "Patch files (from diff --format json), taken as one; - reads one from standard input")
      ->required()
      ->type_name("");
  setup.gameFileOption(options.target);
  command.add_flag("--dry-run", options.dryRun, "Check and list the changes, write nothing");
  command.add_flag("--force", options.force, "Write even where the file does not hold a change's old bytes");
  command.add_flag("--reverse", options.reverse,
                   "Undo the patches: the file must hold each change's new bytes, and gets its old ones");
  command.footer("Every change is checked first. Exit status: 0 all written (or, with --dry-run, checked); 1 refused, "
                 "every failed change listed, nothing written; 2 a file operation failed, the file is as it was.");
}

int runApply(const ApplyOptions& options, CommandStreams& streams) {
  std::istream& in = streams.in;
  std::ostream& out = streams.out;
  std::ostream& errors = streams.errors;
  CommandFiles& files = streams.files;
  if (std::count(options.patches.begin(), options.patches.end(), std::string("-")) > 1) {
    errors << messagePrefix << "standard input can be read only once: give - once\n";
    return exitFailed;
  }
  std::vector<LoadedPatch> patches;
  bool unread = false;
  for (const std::string& name : options.patches) {
    LoadedPatch& patch = patches.emplace_back();
    patch.name = name == "-" ? "standard input" : escaped(name);
    std::string text, reason;
    if (!readInputText(name, in, files.standardInput, patchSizeLimit, text, reason)) {
      errors << messagePrefix << patch.name << ": " << reason << '\n';
      unread = true;
      continue;
    }
    patch.reading = readPatch(text);
    for (const PatchProblem& problem : patch.reading.problems) {
      if (problem.change != 0) continue;
      errors << messagePrefix << patch.name << ": " << problem.what << '\n';
      unread = true;
    }
    if (options.reverse) {
      for (FieldChange& change : patch.reading.changes) std::swap(change.oldBytes, change.newBytes);
    }
  }
  if (unread) return exitRefused;

  TargetFile target;
  const TargetAccess access = options.dryRun ? TargetAccess::read : TargetAccess::write;
  const TargetOpening opening = openCommandTarget(options.target, access, files, target, errors);
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  bool refused = false;
  for (LoadedPatch& patch : patches) {
    checkAgainstFile(patch, target, options.force, options.reverse);
    refused = refused || !patch.reading.problems.empty();
  }
  Conflicts conflicts;
  const std::vector<FieldChange> changes = mergeChanges(patches, target, conflicts);
  if (refused || !conflicts.messages.empty()) {
    reportProblems(patches, conflicts, options.target, errors);
    return exitRefused;
  }
  warnOfUnsettableValues(patches, target, changes, errors);
  warnOfNotes(patches, errors);

  Sha256Digest tables, result;
  {
    TargetFile changed = withChangesLaidOver(target, changes);
    result = tablesDigest(changed);
  }
  if (options.reverse) {
    tables = result;
  } else {
    tables = tablesDigest(target);
  }
  ChangeEnding ending;
  ending.dryRun = options.dryRun;
  for (const LoadedPatch& patch : patches) {
    ending.heading += patchHeading(patch, options.reverse ? tables : tablesBeforeDone(patch, target), result,
                                   options.target, options.reverse);
    ending.heading += doneLines(patch, options.target, options.reverse);
  }
  return finishChanges(target, options.target, files, changes, ending, out, errors);
}

}  // namespace tabulith
