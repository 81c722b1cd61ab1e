// Starting a measured program with its standard streams on /dev/null, so that what it writes
// costs it nothing and shows nowhere.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace bench {

// Starts argv[0] with these arguments; gives its process id, or -1 where it cannot be started.
inline pid_t spawnQuietly(char** argv) {
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  posix_spawn_file_actions_addopen(&streams, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &streams, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&streams);
  return spawned == 0 ? pid : -1;
}

}  // namespace bench
