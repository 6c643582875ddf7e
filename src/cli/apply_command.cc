#include "cli/apply_command.h"

#include <algorithm>
#include <map>
#include <set>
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
};

// Whether every change of the patch failed only because the file already
// holds the bytes it would write (its `oldBytes` now hold what the file
// holds).
bool alreadyApplied(const PatchReading& patch) {
  if (patch.changes.empty() || patch.problems.size() != patch.changes.size()) return false;
  for (const FieldChange& change : patch.changes) {
    if (change.oldBytes != change.newBytes) return false;
  }
  return true;
}

// Checks that the file holds each change's old bytes (unless `force`), and
// keeps what it holds as the change's old bytes, for the listing and the
// write.
void checkAgainstFile(LoadedPatch& patch, TargetFile& file, bool force, bool reverse) {
  PatchReading& reading = patch.reading;
  for (size_t i = 0; i < reading.changes.size(); ++i) {
    FieldChange& change = reading.changes[i];
    std::array<uint8_t, 4> now{};
    file.readBytesAt(change.offset(), now.data(), static_cast<size_t>(change.size()));
    const std::span<const uint8_t> held(now.data(), change.before().size());
    if (!std::equal(held.begin(), held.end(), change.before().begin())) {
      if (force) {
        ++patch.forcedOver;
      } else {
        reading.problems.push_back({reading.numbers[i], changeName(change) + ": the file holds " + hexBytes(held) +
                                                            ", not the patch's " + (reverse ? "new " : "old ") +
                                                            hexBytes(change.before())});
      }
    }
    change.oldBytes = now;
  }
}

// Where a change of the changes to write came from.
struct ChangeSource {
  size_t patch = 0;
  size_t index = 0;  // in the patch's changes
};

// The changes of all the patches as one list, a change that two patches
// make alike taken once; a field that two change to different bytes is a
// conflict, with a message naming both.
std::vector<FieldChange> mergeChanges(const std::vector<LoadedPatch>& patches, std::vector<std::string>& conflicts,
                                      std::vector<std::pair<size_t, size_t>>& conflicting) {
  std::vector<FieldChange> merged;
  std::map<FieldAddress, ChangeSource> first;
  for (size_t p = 0; p < patches.size(); ++p) {
    const PatchReading& reading = patches[p].reading;
    for (size_t i = 0; i < reading.changes.size(); ++i) {
      const FieldChange& change = reading.changes[i];
      auto [earlier, isNew] = first.try_emplace(change.address, ChangeSource{p, i});
      if (isNew) {
        merged.push_back(change);
        continue;
      }
      const LoadedPatch& other = patches[earlier->second.patch];
      const FieldChange& before = other.reading.changes[earlier->second.index];
      if (std::ranges::equal(before.after(), change.after())) continue;
      conflicts.push_back(other.name + " change " + std::to_string(other.reading.numbers[earlier->second.index]) +
                          " and " + patches[p].name + " change " + std::to_string(reading.numbers[i]) + " change " +
                          changeName(change) + " to different bytes: " + hexBytes(before.after()) + " and " +
                          hexBytes(change.after()));
      conflicting.emplace_back(earlier->second.patch, other.reading.numbers[earlier->second.index]);
      conflicting.emplace_back(p, reading.numbers[i]);
    }
  }
  return merged;
}

// Every problem, in the order of the patches and their changes, and how
// many changes were refused.
void reportProblems(std::vector<LoadedPatch>& patches, const std::vector<std::string>& conflicts,
                    const std::vector<std::pair<size_t, size_t>>& conflicting, const TargetPath& target, bool reverse,
                    std::ostream& errors) {
  std::set<std::pair<size_t, size_t>> refused(conflicting.begin(), conflicting.end());
  std::string names;
  for (size_t p = 0; p < patches.size(); ++p) {
    LoadedPatch& patch = patches[p];
    names += (names.empty() ? "" : ", ") + patch.name;
    std::vector<PatchProblem>& problems = patch.reading.problems;
    std::stable_sort(problems.begin(), problems.end(),
                     [](const PatchProblem& a, const PatchProblem& b) { return a.change < b.change; });
    for (const PatchProblem& problem : problems) {
      errors << messagePrefix << patch.name << ": change " << problem.change << ": " << problem.what << '\n';
      refused.emplace(p, problem.change);
    }
  }
  for (const std::string& conflict : conflicts) errors << messagePrefix << conflict << '\n';
  const size_t count = refused.size();
  errors << messagePrefix << names << ": " << counted(count, "change") << " refused; nothing written to "
         << target.shown << '\n';
  for (const LoadedPatch& patch : patches) {
    if (!alreadyApplied(patch.reading)) continue;
    errors << messagePrefix << patch.name << ": " << target.shown
           << (reverse ? " already holds the old bytes of every change: the patch is undone\n"
                       : " already holds the new bytes of every change: the patch is applied\n");
  }
}

// What a patch says of itself, and whether the file holds (or, reversed,
// is left with) the very tables the patch was made from. `tables` is the
// digest of the file's tables before the changes, or after them when
// reversed.
std::string patchHeading(const LoadedPatch& patch, const Sha256Digest& tables, const TargetPath& target, bool reverse) {
  const PatchReading& reading = patch.reading;
  std::string text;
  const std::pair<const char*, const std::string*> about[] = {
      {"title", &reading.about.title}, {"author", &reading.about.author}, {"description", &reading.about.description}};
  for (const auto& [label, value] : about) {
    if (!value->empty()) text += patch.name + ": " + label + ": " + escaped(*value) + '\n';
  }
  if (!reading.madeFrom) return text;
  const bool same = *reading.madeFrom == tables;
  if (reverse) {
    text += patch.name + ": undoing it leaves " + target.shown + " with " +
            (same ? "exactly the tables" : "other tables than the ones") + " the patch was made from";
  } else {
    text += patch.name + ": made from " + (same ? "exactly the tables " : "other tables than the ones ") +
            target.shown + " holds";
  }
  if (!same) {
    text += patch.forcedOver == 0
                ? "; each change checks out field by field"
                : "; " + std::to_string(patch.forcedOver) + " of its changes find other bytes there (--force)";
  }
  return text + '\n';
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
  if (std::ranges::count(options.patches, std::string("-")) > 1) {
    errors << messagePrefix << "standard input can be read only once: give - once\n";
    return exitFailed;
  }
  std::vector<LoadedPatch> patches;
  bool unread = false;
  for (const std::string& name : options.patches) {
    LoadedPatch& patch = patches.emplace_back();
    patch.name = name == "-" ? "standard input" : escaped(name);
    std::string text, reason;
    if (!readInputText(name, in, patchSizeLimit, text, reason)) {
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
  std::vector<std::string> conflicts;
  std::vector<std::pair<size_t, size_t>> conflicting;
  const std::vector<FieldChange> changes = mergeChanges(patches, conflicts, conflicting);
  if (refused || !conflicts.empty()) {
    reportProblems(patches, conflicts, conflicting, options.target, options.reverse, errors);
    return exitRefused;
  }

  Sha256Digest tables;
  if (options.reverse) {
    TargetFile undone = withChangesLaidOver(target, changes);
    tables = tablesDigest(undone);
  } else {
    tables = tablesDigest(target);
  }
  ChangeEnding ending;
  ending.dryRun = options.dryRun;
  for (const LoadedPatch& patch : patches) {
    ending.heading += patchHeading(patch, tables, options.target, options.reverse);
  }
  return finishChanges(target, options.target, files, changes, ending, out, errors);
}

}  // namespace tabulith
