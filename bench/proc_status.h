#pragma once

#include <sys/types.h>

namespace tabulith {

// A value in kB from /proc/<pid>/status ("VmRSS", "VmHWM", ...), or -1.
// Reads into a buffer on the stack, so asking costs no heap memory.
long procStatusKiB(pid_t pid, const char* key);

}  // namespace tabulith
