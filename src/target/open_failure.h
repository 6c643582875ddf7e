#pragma once

#include <optional>
#include <string>

#include "base/text.h"
#include "target/lock_holder.h"

namespace tabulith {

// Why a file was not opened for editing.
enum class OpenRefusal {
  missing,             // no file of that name
  notRegularFile,      // a directory, a device, a pipe, a socket
  permissionDenied,    // the user may not read and write it (or reach it)
  readDenied,          // opened only to be read: the user may not read it (or reach it)
  noWritePermission,   // no write permission bit is set at all: marked read-only
  readOnlyFileSystem,  // on a file system mounted read-only
  locked,              // another program holds it
  otherError,          // any other error of the system, in `error`
};

struct OpenFailure {
  OpenRefusal refusal = OpenRefusal::otherError;
  // The errno behind it; 0 where the file opened but was then refused (no
  // write permission bit, not a regular file).
  int error = 0;
  // For notRegularFile: the file's type bits (st_mode & S_IFMT), 0 unknown.
  unsigned fileType = 0;
  // For locked: the holder, when the system says who it is.
  std::optional<LockHolder> holder;

  // Why the file `name` did not open, without naming it: "there is no such
  // file", "it is locked by another program (process 42, "editor")". The
  // holder's name is escaped.
  std::string reason(const Text& name) const;
  // The reason as one line for standard error, naming the file `name`:
  // "tabulith: cannot open DUNE2.EXE: ...". Names from outside (the file's
  // own, the holder's) are escaped.
  std::string report(const Text& name) const;
};

}  // namespace tabulith
