#include <atomic>

#include "cli/commit_signals.h"

namespace tabulith {

namespace {

// The held signal that came, and the event that ends a held close: one
// CommitSignals lives at a time, and the handler runs on a thread of its own.
std::atomic<int> arrived{0};
std::atomic<HANDLE> commitOver{nullptr};

BOOL WINAPI holdControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      arrived.store(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      arrived.store(SIGHUP);
      // The process ends when this returns: not before the commit is over
      // (the system waits some seconds for that).
      if (HANDLE over = commitOver.load()) ::WaitForSingleObject(over, INFINITE);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

CommitSignals::CommitSignals() : over_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  arrived.store(0);
  commitOver.store(over_);
  ::SetConsoleCtrlHandler(holdControlEvent, TRUE);
}

CommitSignals::~CommitSignals() {
  while (take() != 0) {
  }
  if (over_ != nullptr) ::SetEvent(over_);
  ::SetConsoleCtrlHandler(holdControlEvent, FALSE);
  commitOver.store(nullptr);
  // A close held until now still ends the process, which its handler's
  // thread is allowed to go on to: the event stays until then.
}

int CommitSignals::take() { return arrived.exchange(0); }

const char* heldSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "the console's close";
    default:
      return "a signal";
  }
}

}  // namespace tabulith
