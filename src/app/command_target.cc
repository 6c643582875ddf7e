#include "app/command_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/main_program.h"

namespace tabulith {

namespace {

// Why the opener refused the file. The opener answers only yes or no, so
// the reason is read from the file system afterwards, in the order the
// opener's own tests come.
std::string openRefusalReason(const std::string& name, TargetAccess access) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? "a directory" : "not a regular file";
  if (access == TargetAccess::write && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return "read-only (no write permission)";
  }
  if (::access(name.c_str(), access == TargetAccess::write ? R_OK | W_OK : R_OK) != 0) return std::strerror(errno);
  return "locked by another program";
}

}  // namespace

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
    error = "tabulith: " + printableText(name) + ": the path is longer than 255 bytes";
    return false;
  }
  path.name = Text(std::string_view(name));
  path.shown = printableText(name);
  return true;
}

std::string printableText(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

bool openCommandTarget(const TargetPath& path, TargetAccess access, CommandFiles& files, TargetFile& target,
                       std::ostream& errors) {
  FileOpener& opener = access == TargetAccess::write ? files.writing : files.reading;
  // The editor's opener takes a FIFO or a device as well (to find no
  // signature there); the commands say what it is.
  struct stat st {};
  if (::stat(path.name.str().c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errors << "tabulith: " << path.shown << ": " << openRefusalReason(path.name.str(), access) << '\n';
    return false;
  }
  if (!target.open(opener, path.name)) {
    errors << "tabulith: " << path.shown << ": " << openRefusalReason(path.name.str(), access) << '\n';
    return false;
  }
  if (!hasSignature(target)) {
    errors << "tabulith: " << path.shown << ": not version 1.07 of DUNE2.EXE (no \"" << signatureText.view()
           << "\" signature at offset " << signatureOffset << ")\n";
    return false;
  }
  return true;
}

std::string failureReport(const FileFailure& failure, const TargetPath& path) { return failure.report(path.shown); }

}  // namespace tabulith
