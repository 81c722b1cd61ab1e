// Runs a program to its end, its standard streams on /dev/null, and prints its wall time and CPU
// time (user + system) in milliseconds, its peak resident memory in kilobytes (ru_maxrss, which is
// VmHWM at its end) and its exit status, in that order:
//   process_probe PROGRAM [ARGUMENT...]
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "quiet_spawn.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: process_probe PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = bench::spawnQuietly(argv + 1);
  if (pid < 0) {
    std::fprintf(stderr, "process_probe: cannot start %s\n", argv[1]);
    return 2;
  }
  int status = 0;
  rusage usage{};
  pid_t ended = -1;
  do {
    ended = wait4(pid, &status, 0, &usage);
  } while (ended == -1 && errno == EINTR);
  const double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (ended != pid) {
    std::fputs("process_probe: lost the child\n", stderr);
    return 2;
  }
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const double cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  std::printf("%.2f %.2f %ld %d\n", elapsedMs, cpuMs, usage.ru_maxrss, exitStatus);
  return 0;
}
