#include "target/lock_wait.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace tabulith {

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::chrono::milliseconds firstPause{5};
constexpr std::chrono::milliseconds longestPause{50};

timespec timespecOf(std::chrono::milliseconds span) {
  const auto count = span.count();
  return timespec{static_cast<time_t>(count / 1000), static_cast<long>(count % 1000) * 1000000L};
}

// Waits for one of the ending signals that the thread blocks, up to
// `span`: the one that came, left pending again, or 0. With none blocked,
// only sleeps (interrupted by any signal that has a handler).
int waitForBlockedSignal(std::chrono::milliseconds span) {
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
