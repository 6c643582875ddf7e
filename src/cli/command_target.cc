/*
 * Takes a command from the path it was given to a game file that is open, read and checked.
 * resolveTargetPath turns the argument into a name and, where it can, what stat found there;
 * openCommandTarget hands both to the opener, reads the whole file and checks its signature;
 * closeReadTarget ends a run that only read. Each reports its own failure, so a caller only has to
 * stop.
 */
#include "cli/command_target.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/escaped.h"
#include "base/message.h"
#include "schema/signature_check.h"

namespace tabulith {

namespace {

// Whether the file opens as JSON does, with "{" after any blanks: a patch
// given where a game file goes.
bool looksLikeJson(TargetFile& target) {
  std::array<uint8_t, 64> start{};
  // A negative size becomes 0 before the cast, which would otherwise turn it into a huge count. A
  // file of 10 bytes gives 10, a large one 64.
  const auto size = std::min(start.size(), static_cast<size_t>(std::max(target.targetSize(), 0)));
  target.readBytesAt(0, start.data(), size);
  for (size_t i = 0; i < size; ++i) {
    if (start[i] == '{') return true;
    if (start[i] != ' ' && start[i] != '\t' && start[i] != '\n' && start[i] != '\r') return false;
  }
  // Reached for an empty file, or when the bytes read are all blanks.
  return false;
}

}  // namespace

bool resolveTargetPath(std::string_view given, bool defaulted, TargetPath& path, std::string& error) {
  std::string name(given);
  // A look left from an earlier name must not reach the opener with this one.
  path.look.reset();
  if (name.empty()) {
    if (!defaulted) {
      error = std::string(messagePrefix) + "an empty path names no file";
      return false;
    }
    name = targetFileName.str();
  } else {
#ifdef _WIN32
    // The name is UTF-8, which the path takes as such; the opener looks at
    // the name itself.
    std::error_code failed;
    // With the error code passed, a name that cannot be looked at gives false instead of throwing,
    // and is kept as it was given.
    if (std::filesystem::is_directory(std::filesystem::path(std::u8string(name.begin(), name.end())), failed)) {
      if (name.back() != '/') name += '/';
      name += targetFileName.str();
    }
#else
    struct stat st {};
    const int looked = ::stat(name.c_str(), &st);
    if (looked == 0 && S_ISDIR(st.st_mode)) {
      if (name.back() != '/') name += '/';
      // The look was at the directory, not at the file in it, so path.look stays empty and the
      // opener gets none.
      name += targetFileName.str();
    } else if (looked == 0 || errno == ENOENT) {
      // Mode 0 stands for a name that does not exist. After any other stat error the look stays
      // empty.
      path.look = NameLook{looked == 0 ? static_cast<uint32_t>(st.st_mode) : 0};
    }
#endif
  }
  // Measured after the file name is added: a directory path of 250 bytes with no final slash comes
  // to 260 with "/DUNE2.EXE", and is refused.
  if (name.size() > static_cast<size_t>(Text::capacity)) {
    error = std::string(messagePrefix) + escaped(name) + ": the path is longer than 255 bytes";
    return false;
  }
  path.name = Text(std::string_view(name));
  path.shown = escaped(name);
  return true;
}

TargetOpening openCommandTarget(const TargetPath& path, TargetAccess access, CommandFiles& files, TargetFile& target,
                                std::ostream& errors) {
  const bool writing = access == TargetAccess::write;
  if (const std::optional<OpenFailure> failure =
          target.openTarget(writing ? files.writing : files.reading, path.name, path.look)) {
    errors << failure->report(path.name) << '\n';
    return TargetOpening::refused;
  }
  // A writer holds the editor's lock: no other writer can be at work.
  const FileResult read = target.readWholeFile(!writing);
  if (read.refusedForLock()) {
    errors << target.lockRefusal().report(path.name, false) << '\n';
    return TargetOpening::refused;
  }
  const SignatureCheck signature = checkSignature(target);
  // Tested before the match, so that a failed read is reported as such and not as a wrong version.
  // It also covers readWholeFile, whose result is tested above only for the lock.
  if (target.failed()) {
    reportFailure(target, path, writing, errors);
    return TargetOpening::failed;
  }
  if (!signature.matches) {
    errors << signature.report(path.name) << '\n';
    if (looksLikeJson(target)) {
      errors << messagePrefix << path.shown << " looks like a patch: to write it into a game file, use tabulith apply "
             << path.shown << " -f GAME.EXE\n";
    }
    return TargetOpening::refused;
  }
  return TargetOpening::opened;
}

bool closeReadTarget(TargetFile& target, const TargetPath& path, std::ostream& errors) {
  if (target.closeTarget()) return true;
  reportFailure(target, path, false, errors);
  return false;
}

void reportFailure(const TargetFile& target, const TargetPath& path, bool writing, std::ostream& errors) {
  const std::optional<FileFailure>& failure = target.failure();
  if (!failure) return;
  errors << failure->report(path.name) << '\n';
  // A name found changed says it already.
  if (writing && failure->nothingWritten() && failure->change == FileChange::none) {
    errors << messagePrefix << path.shown << ": nothing written\n";
  }
}

}  // namespace tabulith
