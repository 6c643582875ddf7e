#include "cli/command_target.h"

#include <sys/stat.h>

#include <optional>

#include "base/escaped.h"
#include "target/signature_check.h"

namespace tabulith {

bool resolveTargetPath(std::string_view given, bool defaulted, TargetPath& path, std::string& error) {
  std::string name(given);
  if (name.empty()) {
    if (!defaulted) {
      error = "tabulith: an empty path names no file";
      return false;
    }
    name = targetFileName.str();
  } else {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (name.back() != '/') name += '/';
      name += targetFileName.str();
    }
  }
  if (name.size() > static_cast<size_t>(Text::capacity)) {
    error = "tabulith: " + escaped(name) + ": the path is longer than 255 bytes";
    return false;
  }
  path.name = Text(std::string_view(name));
  path.shown = escaped(name);
  return true;
}

bool openCommandTarget(const TargetPath& path, TargetAccess access, CommandFiles& files, TargetFile& target,
                       std::ostream& errors) {
  FileOpener& opener = access == TargetAccess::write ? files.writing : files.reading;
  if (const std::optional<OpenFailure> failure = target.openTarget(opener, path.name)) {
    errors << failure->report(path.name) << '\n';
    return false;
  }
  if (const SignatureCheck signature = checkSignature(target); !signature.matches) {
    errors << signature.report(path.name) << '\n';
    return false;
  }
  return true;
}

std::string failureReport(const FileFailure& failure, const TargetPath& path) { return failure.report(path.shown); }

}  // namespace tabulith
