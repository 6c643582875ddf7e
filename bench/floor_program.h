#pragma once

#include <termios.h>

#include <string_view>

namespace tabulith {

// The floor the benchmark measures every program against: the least any
// full-screen terminal program can do for a key, one read() of it and one
// write() of an answer. The answer is what Tabulith ends most frames with,
// the cursor put back in place; it reads no file and draws nothing.
inline constexpr std::string_view floorAnswer = "\x1b[25H";

// Puts the terminal on `fd` in raw mode, as a full-screen program does
// (every key as it comes, no echo, no signals from keys), keeping its
// modes in `saved`; false if `fd` is no terminal.
bool makeRaw(int fd, termios& saved);

// One key's work: writes floorAnswer to `outFd`, then waits for the next
// key on `inFd` and reads it with one read(). False once the terminal is
// closed (or on an error).
bool answerAndReadKey(int inFd, int outFd);

}  // namespace tabulith
