// Which standard streams count as redirected, and writing every byte to one.
#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zan::platform::posix {
namespace {

// Opens a real descriptor of each kind, then runs a table of them through isRedirected, so a new
// kind needs one descriptor and one row.
TEST(StandardStreamsTest, FilesAndPipesAreRedirectedTerminalsDevicesAndSocketsAreNot) {
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  int sockets[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Duplicating and closing yields a number that was valid a moment ago; nothing may be opened
  // between here and the checks, or the number could be reused.
  const int closed = dup(null);
  ASSERT_GE(closed, 0);
  close(closed);

  struct Case {
    const char* name;
    int fd;
    bool redirected;
  };
  const Case cases[] = {
      {"a pipe's read end", pipeEnds[0], true},
      {"a pipe's write end", pipeEnds[1], true},
      {"a socket (a launcher's journal)", sockets[0], false},
      {"a regular file", fileno(file), true},
      {"/dev/null", null, false},
      {"a terminal", terminal, false},
      {"a closed descriptor", closed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isRedirected(c.fd), c.redirected);
  }
  // `closed` is left out because it is closed already, and the temporary file's descriptor because
  // fclose closes it.
  for (const int fd : {pipeEnds[0], pipeEnds[1], sockets[0], sockets[1], null, terminal}) close(fd);
  std::fclose(file);
}

}  // namespace
}  // namespace zan::platform::posix
