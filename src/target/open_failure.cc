/*
 * Turns a refused open into words. reason() chooses a phrase by the kind of refusal and falls back
 * on the system's text for the errno; report() puts the message prefix and the escaped file name
 * before that phrase.
 */
#include "target/open_failure.h"

#include <sys/stat.h>

#include <cstring>

#include "base/escaped.h"
#include "base/message.h"

namespace tabulith {

namespace {

// Gives an empty string for a type it does not list, 0 included, and reason() then leaves out the
// "but ..." part.
std::string fileTypeName(unsigned type) {
  switch (type) {
    case S_IFDIR:
      return "a directory";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFIFO:
      return "a named pipe";
#ifdef S_IFSOCK  // not on Windows
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
#endif
    default:
      return "";
  }
}

}  // namespace

std::string OpenFailure::reason(const Text& name) const {
  switch (refusal) {
    case OpenRefusal::missing:
      // A name with a directory in it says where it was looked for.
      if (name.view().find('/') != std::string_view::npos) return "there is no such file";
      return "there is no such file in the current directory";
    case OpenRefusal::notRegularFile: {
      const std::string type = fileTypeName(fileType);
      return type.empty() ? "it is not a regular file" : "it is not a regular file but " + type;
    }
    case OpenRefusal::permissionDenied:
      return "permission denied (it must be readable and writable by you)";
    case OpenRefusal::readDenied:
      return "permission denied (it must be readable by you)";
    case OpenRefusal::noWritePermission:
      return "it is marked read-only (no write permission bit is set)";
    case OpenRefusal::readOnlyFileSystem:
      return "it is on a read-only file system";
    case OpenRefusal::locked: {
      std::string text = "it is locked by another program";
      if (holder) text += " (" + holderDescription(*holder) + ")";
      return text;
    }
    case OpenRefusal::otherError:
      // The one case that does not return: it goes on to the errno text below the switch.
      break;
  }
  // strerror() is asked just for a real errno, since its text for 0 speaks of success.
  return error != 0 ? std::strerror(error) : "the system refused it";
}

std::string OpenFailure::report(const Text& name) const {
  return std::string(messagePrefix) + "cannot open " + escaped(name.view()) + ": " + reason(name);
}

}  // namespace tabulith
