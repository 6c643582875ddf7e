#pragma once

#include <signal.h>

#ifdef _WIN32
#include <windows.h>
// Windows has no hang-up signal: a console window closed, a logoff or a
// shutdown is taken as one, under its usual number.
#ifndef SIGHUP
#define SIGHUP 1
#endif
#endif

namespace tabulith {

// The signals held while a command commits.
inline constexpr int heldSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signals a command that writes holds while it commits, so that none
// ends it between its write and the report of it. For as long as it lives:
//  - SIGINT, SIGTERM and SIGHUP are blocked: one that comes during the
//    write waits, and take() tells the commit, which undoes its write for
//    it; one that comes while the write waits for another program's lock
//    ends that wait at once (SystemLockWait), and nothing is written;
//  - SIGPIPE is ignored: a report into a closed pipe fails as a write (a
//    warning then), never by ending a run whose change is written;
//  - SIGXFSZ is ignored, as the editor ignores it: a write past a file size
//    limit fails with EFBIG (after writing what fits), and is undone.
// When it goes, a held signal that is still pending is taken (it came after
// the commit was decided: the change stays), and the caller's mask and
// dispositions are back.
//
// On Windows the console's control handler stands in for the signals: a
// Ctrl-C or Ctrl-Break comes as SIGINT, a closed window, a logoff or a
// shutdown as SIGHUP, and the handler holds the close (which the system
// ends the process for once the handler returns) until the commit is over.
// Windows has neither SIGPIPE nor SIGXFSZ: those writes simply fail.
class CommitSignals {
 public:
  CommitSignals();
  ~CommitSignals();
  CommitSignals(const CommitSignals&) = delete;
  CommitSignals& operator=(const CommitSignals&) = delete;

  // Takes a pending held signal, so that it ends nothing; its number or 0.
  int take();

 private:
#ifdef _WIN32
  HANDLE over_;  // set when the commit is over
#else
  sigset_t held_;
  sigset_t previousMask_;
  struct sigaction previousPipe_ {};
  struct sigaction previousFileSize_ {};
#endif
};

// "SIGINT" for SIGINT, and so on, for the held ones; "a signal" otherwise.
const char* heldSignalName(int signal);

}  // namespace tabulith
