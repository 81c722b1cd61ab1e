// The interpreter's output reader: output arrives with a wake-up, the end is seen, a stop is prompt.
#include "platform/posix/output_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/key_codes.h"

namespace zan::platform::posix {
namespace {

struct Wakeups {
  void wake() {
    const std::lock_guard lock(mutex);
    ++count;
    changed.notify_all();
  }
  void waitFor(int wanted) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= wanted; }));
  }
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

TEST(OutputReaderTest, OutputAndTheEndWakeTheWaiter) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Wakeups wakeups;
  OutputReader reader(ends[0], [&] { wakeups.wake(); });
  ASSERT_EQ(::write(ends[1], "abc", 3), 3);
  wakeups.waitFor(1);
  EXPECT_EQ(reader.take(), "abc");
  EXPECT_FALSE(reader.ended());
  ::close(ends[1]);
  wakeups.waitFor(2);
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(reader.take(), "");
  ::close(ends[0]);
}

TEST(OutputReaderTest, StopsWhileNothingArrives) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const auto start = std::chrono::steady_clock::now();
  {
    OutputReader reader(ends[0], [] {});
    EXPECT_EQ(reader.take(), "");
    EXPECT_FALSE(reader.ended());
  }  // the destructor returns although the pipe stays open and silent
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // It read nothing meanwhile: what is written now is still in the pipe.
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  char left = 0;
  EXPECT_EQ(::read(ends[0], &left, 1), 1);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(OutputReaderTest, AFullBacklogStopsTheReadingUntilItIsTaken) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  Wakeups wakeups;
  OutputReader reader(
      ends[0], [&] { wakeups.wake(); }, -1, 1000);
  // The writer keeps writing; once the reader holds its backlog, the pipe fills and holds it back.
  const std::string block(512, 'x');
  size_t written = 0;
  for (int quiet = 0; quiet < 50;) {
    const ssize_t put = ::write(ends[1], block.data(), block.size());
    if (put > 0) {
      written += static_cast<size_t>(put);
      quiet = 0;
    } else {
      ++quiet;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  const std::string held = reader.take();
  EXPECT_GE(held.size(), 1000u);
  EXPECT_LT(held.size(), 1000u + 4096u);
  EXPECT_GT(written, held.size());  // the rest waits in the pipe
  // Taking it lets the reading go on: everything arrives in the end.
  ::close(ends[1]);
  std::string rest;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reader.ended() && std::chrono::steady_clock::now() < deadline) {
    rest += reader.take();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  rest += reader.take();
  EXPECT_EQ(held.size() + rest.size(), written);
  ::close(ends[0]);
}

TEST(OutputReaderTest, WithAnExitDescriptorTheEndIsTheExit) {
  // The descriptor stays open (a job left behind holds it); the exit ends the reading, after the
  // output written before it.
  int output[2];
  int exited[2];
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(exited), 0);
  Wakeups wakeups;
  OutputReader reader(
      output[0], [&] { wakeups.wake(); }, exited[0]);
  ASSERT_EQ(::write(output[1], "before", 6), 6);
  ::close(exited[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string taken;
  while (!reader.ended() && std::chrono::steady_clock::now() < deadline) {
    taken += reader.take();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(taken + reader.take(), "before");
  ::close(output[1]);
  ::close(output[0]);
  ::close(exited[0]);
}

TEST(OutputReaderTest, TerminalBytesOfKeystrokes) {
  struct Case {
    bool extended;
    unsigned char code;
    std::string bytes;
  };
  for (const Case& c :
       {Case{false, 'a', "a"}, Case{false, kEnter, "\r"}, Case{false, kBackspace, "\x7F"},
        Case{false, kCtrlC, "\x03"}, Case{false, 130, "\xC3\xA9"}, Case{true, kScanUp, "\x1B[A"},
        Case{true, kScanLeft, "\x1B[D"}, Case{true, kScanDel, "\x1B[3~"}, Case{true, kScanF1, ""}}) {
    EXPECT_EQ(terminalBytes(c.extended, c.code), c.bytes) << int{c.code};
  }
}

}  // namespace
}  // namespace zan::platform::posix
