#pragma once

#include <signal.h>

namespace tabulith {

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
class CommitSignals {
 public:
  CommitSignals();
  ~CommitSignals();
  CommitSignals(const CommitSignals&) = delete;
  CommitSignals& operator=(const CommitSignals&) = delete;

  // Takes a pending held signal, so that it ends nothing; its number or 0.
  int take();

 private:
  sigset_t held_;
  sigset_t previousMask_;
  struct sigaction previousPipe_ {};
  struct sigaction previousFileSize_ {};
};

// "SIGINT" for SIGINT, and so on, for the held ones; "a signal" otherwise.
const char* heldSignalName(int signal);

}  // namespace tabulith
