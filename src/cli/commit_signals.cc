/*
 * Keeps the held signals pending for the life of a CommitSignals object, and restores the caller's
 * mask and dispositions when it goes.
 */
#include "cli/commit_signals.h"

#include <ctime>

namespace tabulith {

CommitSignals::CommitSignals() {
  sigemptyset(&held_);
  for (int signal : heldSignals) sigaddset(&held_, signal);
  ::sigprocmask(SIG_BLOCK, &held_, &previousMask_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &previousPipe_);
  ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
}

CommitSignals::~CommitSignals() {
  // Emptied before the old mask returns: a signal still pending would be delivered as soon as it
  // was unblocked.
  while (take() != 0) {
  }
  ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
  ::sigaction(SIGPIPE, &previousPipe_, nullptr);
  ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

int CommitSignals::take() {
  const timespec now{0, 0};
  // The zero timeout makes this a poll: with nothing pending it fails at once, and take() gives 0.
  const int signal = ::sigtimedwait(&held_, nullptr, &now);
  return signal > 0 ? signal : 0;
}

const char* heldSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace tabulith
