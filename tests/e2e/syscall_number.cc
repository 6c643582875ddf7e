// Prints the number of the system call NAME as the system numbers it for
// programs built like this one (the tabulith under test): the number that
// /proc/PID/syscall shows while such a program is inside that call.
#include <sys/syscall.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  struct Call {
    const char* name;
    long number;
  };
  static constexpr Call calls[] = {
      {"pwrite64", SYS_pwrite64},
      {"fdatasync", SYS_fdatasync},
      {"fsync", SYS_fsync},
      {"poll", SYS_poll},
      // glibc's sigtimedwait() makes the 64-bit time call (i386's
      // rt_sigtimedwait_time64) only for a time past 2038.
      {"sigtimedwait", SYS_rt_sigtimedwait},
  };
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s NAME\n", argv[0]);
    return 2;
  }
  for (const Call& call : calls) {
    if (std::strcmp(call.name, argv[1]) == 0) {
      std::printf("%ld\n", call.number);
      return 0;
    }
  }
  std::fprintf(stderr, "%s: no system call %s known here\n", argv[0], argv[1]);
  return 1;
}
