#include "cli/apply_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/escaped.h"
#include "cli/change_commit.h"
#include "cli/field_change.h"
#include "cli/field_report.h"
#include "cli/patch_document.h"

namespace tabulith {

namespace {

// Reads at most one byte more than the limit, so a larger patch is known
// to be too large without reading all of it.
bool readLimited(std::istream& in, std::string& text) {
  text.resize(patchSizeLimit + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

// The patch's text, or false with the reason.
bool readPatchText(const std::string& name, std::istream& in, std::string& text, std::string& reason) {
  if (name == "-") {
    if (readLimited(in, text)) return true;
    reason = "cannot be read";
    return false;
  }
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  text.clear();
  char buffer[65536];
  while (text.size() <= patchSizeLimit) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Whether every change of the patch failed only because the file already
// holds its new bytes (its `oldBytes` now hold what the file holds).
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
void checkAgainstFile(PatchReading& patch, TargetFile& file, bool force) {
  for (size_t i = 0; i < patch.changes.size(); ++i) {
    FieldChange& change = patch.changes[i];
    std::array<uint8_t, 4> now{};
    file.readBytesAt(change.offset(), now.data(), static_cast<size_t>(change.size()));
    const std::span<const uint8_t> held(now.data(), change.before().size());
    if (!force && !std::equal(held.begin(), held.end(), change.before().begin())) {
      patch.problems.push_back({patch.numbers[i], changeName(change) + ": the file holds " + hexBytes(held) +
                                                      ", not the patch's old " + hexBytes(change.before())});
    }
    change.oldBytes = now;
  }
}

// Every problem, in the order of the changes, and how many changes failed.
void reportProblems(PatchReading& patch, const std::string& patchName, const TargetPath& target,
                    std::ostream& errors) {
  std::stable_sort(patch.problems.begin(), patch.problems.end(),
                   [](const PatchProblem& a, const PatchProblem& b) { return a.change < b.change; });
  size_t refused = 0, last = 0;
  for (const PatchProblem& problem : patch.problems) {
    errors << "tabulith: " << patchName << ": change " << problem.change << ": " << problem.what << '\n';
    if (problem.change != last) ++refused;
    last = problem.change;
  }
  errors << "tabulith: " << patchName << ": " << refused << " change" << (refused == 1 ? "" : "s")
         << " refused; nothing written to " << target.shown << '\n';
  if (alreadyApplied(patch)) {
    errors << "tabulith: " << patchName << ": " << target.shown
           << " already holds the new bytes of every change: the patch is applied\n";
  }
}

}  // namespace

int runApply(const ApplyOptions& options, CommandFiles& files, std::istream& in, std::ostream& out,
             std::ostream& errors) {
  const std::string patchName = options.patch == "-" ? "standard input" : escaped(options.patch);
  std::string text, reason;
  if (!readPatchText(options.patch, in, text, reason)) {
    errors << "tabulith: " << patchName << ": " << reason << '\n';
    return exitCommandRefused;
  }
  PatchReading patch = readPatch(text);
  for (const PatchProblem& problem : patch.problems) {
    if (problem.change == 0) {
      errors << "tabulith: " << patchName << ": " << problem.what << '\n';
      return exitCommandRefused;
    }
  }

  TargetFile target;
  const TargetAccess access = options.dryRun ? TargetAccess::read : TargetAccess::write;
  const TargetOpening opening = openCommandTarget(options.target, access, files, target, errors);
  if (opening != TargetOpening::opened) return exitStatusOf(opening);
  checkAgainstFile(patch, target, options.force);
  if (!patch.problems.empty()) {
    reportProblems(patch, patchName, options.target, errors);
    return exitCommandRefused;
  }

  const std::vector<ListedChange> listed = listChanges(target, patch.changes);
  std::string report;
  for (const ListedChange& change : listed) report += changeLine(change) + '\n';
  const size_t count = listed.size();
  const std::string changes = std::to_string(count) + " change" + (count == 1 ? "" : "s");
  if (options.dryRun) {
    if (!closeReadTarget(target, options.target, errors)) return exitCommandFailed;
    out << report << "dry run: " << changes << " checked against " << options.target.shown << "; nothing written\n";
    return exitCommandDone;
  }
  report += changes + " written to " + options.target.shown + '\n';
  return commitChanges(target, options.target, files.writing, patch.changes, report, out, errors);
}

}  // namespace tabulith
