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
#include <thread>

namespace zan::platform {
namespace {

// Checks which descriptors isRedirected accepts, and that writeAll either delivers every byte or
// reports failure. The first test opens one descriptor of each sort and asks about them in a
// table. The other two write to a pipe, once while a thread drains it and once after its read end
// is closed.
TEST(StandardStreamsTest, FilesAndPipesAreRedirectedTerminalsDevicesAndSocketsAreNot) {
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  int sockets[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // This number was valid and no longer is. Nothing may open a descriptor between here and the
  // checks, or it could be given this number again.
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
  for (const int fd : {pipeEnds[0], pipeEnds[1], sockets[0], sockets[1], null, terminal}) close(fd);
  std::fclose(file);
}

TEST(StandardStreamsTest, EveryByteReachesAPipeInOrder) {
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Far more than a pipe holds, so the writes are partial and must be resumed.
  std::string bytes;
  // One mebibyte in a cycle of 251 values. That length shares no factor with a power of two, so a
  // lost or repeated buffer shifts the pattern.
  for (int i = 0; i < 1 << 20; ++i) bytes += static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<size_t>(got));
  });
  EXPECT_TRUE(writeAll(pipeEnds[1], bytes));
  // The thread reads until the end of the pipe, which comes only when the write end is closed;
  // joining first would wait forever.
  close(pipeEnds[1]);
  reader.join();
  close(pipeEnds[0]);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

TEST(StandardStreamsTest, APipeWithoutReaderRefusesTheBytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  // By default SIGPIPE would end the process at the write. Ignored, it lets the write fail with
  // EPIPE instead. The setting belongs to the whole process, so the previous one is put back.
  sigaction(SIGPIPE, &ignore, &previous);
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  EXPECT_FALSE(writeAll(pipeEnds[1], "lost"));
  close(pipeEnds[1]);
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace zan::platform
