#pragma once

#include <chrono>
#include <functional>

namespace tabulith {

// How long an open file waits for a range lock that another open file
// holds before it gives up: long enough for any reader or writer of this
// program, which hold theirs for milliseconds, and short enough that a lock
// another program forgot cannot hold a command or the editor for long.
inline constexpr std::chrono::milliseconds defaultLockWaitLimit{3000};

// The clock and the pauses of such a wait. The file tries the lock without
// waiting, and while another holds it, pauses and tries again, until the
// limit has passed since its first try or a pause ends early: what ends it
// early is the wait's own (a signal, a key).
class LockWait {
 public:
  explicit LockWait(std::chrono::milliseconds limit = defaultLockWaitLimit) : limit_(limit) {}
  virtual ~LockWait() = default;

  std::chrono::milliseconds limit() const { return limit_; }
  // The time on a clock that never goes back.
  virtual std::chrono::milliseconds now() = 0;
  // Waits `span`, or less: true when something came that ends the wait.
  virtual bool pause(std::chrono::milliseconds span) = 0;

 private:
  std::chrono::milliseconds limit_;
};

// The system's clock (CLOCK_MONOTONIC) and pauses:
//  - with an `input` descriptor (the editor's terminal), a pause ends, and
//    the wait with it, when that has something to read (a key): the key is
//    left there to be read;
//  - otherwise a pause ends, and the wait with it, when SIGINT, SIGTERM or
//    SIGHUP comes while the calling thread blocks it (a command holding
//    them for its commit): the signal is left pending, to be taken by the
//    one that blocks it. One that is not blocked acts as it always does.
// On Windows, `input` (any number from 0) stands for the console: a key
// pressed there ends the pause; without it a pause only sleeps, as a
// command's Ctrl-C comes to its control handler instead.
class SystemLockWait : public LockWait {
 public:
  explicit SystemLockWait(std::chrono::milliseconds limit = defaultLockWaitLimit, int input = -1)
      : LockWait(limit), input_(input) {}
  std::chrono::milliseconds now() override;
  bool pause(std::chrono::milliseconds span) override;

 private:
  int input_;
};

// The wait of a file opener given none.
LockWait& systemLockWait();

// Calls `tryLock` (0 when it took the lock, EAGAIN while another holds
// it, any other errno when it failed) until it gives something other than
// EAGAIN, pausing between the tries (5 ms at first, longer up to 50 ms).
// Returns that, or EAGAIN once the limit has passed with the lock still
// held, or EINTR when a pause ended the wait.
int waitForLock(LockWait& wait, const std::function<int()>& tryLock);

}  // namespace tabulith
