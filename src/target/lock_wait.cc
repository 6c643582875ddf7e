#include "target/lock_wait.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace tabulith {

namespace {

constexpr std::chrono::milliseconds firstPause{5};
constexpr std::chrono::milliseconds longestPause{50};

#ifdef _WIN32
// On Windows the console's control handler, not a signal, stands for
// Ctrl-C during a commit: a pause without input only sleeps. With input
// (the editor's console), a key pressed ends it; key releases and other
// console events do not, and stay there to be read.
bool keyWaiting(HANDLE input) {
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!::PeekConsoleInputW(input, records, 64, &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) return true;
  }
  return false;
}

}  // namespace

std::chrono::milliseconds SystemLockWait::now() {
  // QueryPerformanceCounter's clock: GetTickCount64 moves in steps of up
  // to 16 ms.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SystemLockWait::pause(std::chrono::milliseconds span) {
  if (input_ < 0) {
    ::Sleep(static_cast<DWORD>(span.count()));
    return false;
  }
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const std::chrono::milliseconds end = now() + span;
  for (;;) {
    if (keyWaiting(input)) return true;
    const std::chrono::milliseconds left = end - now();
    if (left.count() <= 0) return false;
    ::Sleep(static_cast<DWORD>(std::min<int64_t>(left.count(), 5)));
  }
}

#else
timespec timespecOf(std::chrono::milliseconds span) {
  const auto count = span.count();
  return timespec{static_cast<time_t>(count / 1000), static_cast<long>(count % 1000) * 1000000L};
}

// Waits for one of the ending signals that the thread blocks, up to
// `span`: the one that came, left pending again, or 0. With none blocked,
// only sleeps (interrupted by any signal that has a handler).
int waitForBlockedSignal(std::chrono::milliseconds span) {
  constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
  sigset_t blocked;
  sigset_t awaited;
  sigemptyset(&awaited);
  bool any = false;
  if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0) {
    for (int signal : endingSignals) {
      if (sigismember(&blocked, signal) == 1) {
        sigaddset(&awaited, signal);
        any = true;
      }
    }
  }
  const timespec wait = timespecOf(span);
  if (!any) {
    ::nanosleep(&wait, nullptr);
    return 0;
  }
  const int signal = ::sigtimedwait(&awaited, nullptr, &wait);
  if (signal <= 0) return 0;
  // Blocked, it stays pending for the one that blocks it to take.
  ::raise(signal);
  return signal;
}

}  // namespace

std::chrono::milliseconds SystemLockWait::now() {
  timespec time{};
  ::clock_gettime(CLOCK_MONOTONIC, &time);
  return std::chrono::milliseconds(static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

bool SystemLockWait::pause(std::chrono::milliseconds span) {
  if (input_ < 0) return waitForBlockedSignal(span) != 0;
  pollfd input{input_, POLLIN, 0};
  // A signal (a resize) only cuts the pause short.
  return ::poll(&input, 1, static_cast<int>(span.count())) > 0;
}

#endif

LockWait& systemLockWait() {
  static SystemLockWait wait;
  return wait;
}

int waitForLock(LockWait& wait, const std::function<int()>& tryLock) {
  const std::chrono::milliseconds start = wait.now();
  std::chrono::milliseconds pause = firstPause;
  for (;;) {
    const int result = tryLock();
    if (result != EAGAIN) return result;
    const std::chrono::milliseconds waited = wait.now() - start;
    if (waited >= wait.limit()) return EAGAIN;
    if (wait.pause(std::min(pause, wait.limit() - waited))) return EINTR;
    pause = std::min(pause * 2, longestPause);
  }
}

}  // namespace tabulith
