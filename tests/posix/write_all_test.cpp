// Writing a whole buffer: partial writes and interruptions are resumed, refusals give their errno.
#include "platform/posix/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace zan::platform::posix {
namespace {

// Far more than a pipe holds, so the writes are partial and must be resumed.
std::string megabyte() {
  std::string bytes;
  for (int i = 0; i < 1 << 20; ++i) bytes += static_cast<char>(i * 7 % 251);
  return bytes;
}

// Reads the pipe end `fd` to its end, after `delay`, with the alarm signal blocked so that it
// interrupts only the writer.
std::thread readAll(int fd, std::string& received, std::chrono::milliseconds delay) {
  return std::thread([fd, &received, delay] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    std::this_thread::sleep_for(delay);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(got));
  });
}

TEST(WriteAllTest, EveryByteReachesAPipeInOrderThroughInterruptions) {
  // An alarm every few milliseconds, its handler installed without SA_RESTART, interrupts the
  // writer while the full pipe holds it: the write fails with EINTR or comes back short.
  struct sigaction onAlarm {};
  onAlarm.sa_handler = [](int) {};
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &onAlarm, &previous), 0);
  const itimerval every5ms{{0, 5000}, {0, 5000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every5ms, nullptr), 0);

  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  const std::string bytes = megabyte();
  std::string received;
  std::thread reader = readAll(pipeEnds[0], received, std::chrono::milliseconds(200));
  EXPECT_EQ(writeAll(pipeEnds[1], bytes), 0);
  close(pipeEnds[1]);
  reader.join();
  close(pipeEnds[0]);

  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

TEST(WriteAllTest, ARefusalGivesItsErrno) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGPIPE, &ignore, &previous);

  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  EXPECT_EQ(writeAll(pipeEnds[1], "lost"), EPIPE) << "a pipe without a reader";
  close(pipeEnds[1]);

  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(writeAll(full, "lost"), ENOSPC) << "a full device";
  close(full);

  const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  EXPECT_EQ(writeAll(readOnly, "lost"), EBADF) << "a descriptor not open for writing";
  close(readOnly);

  EXPECT_EQ(writeAll(-1, ""), 0) << "nothing to write is not a write";
  sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace zan::platform::posix
