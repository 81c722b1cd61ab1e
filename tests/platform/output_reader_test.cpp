// The interpreter's output reader: output arrives with a wake-up, the end is seen, a stop is prompt.
#include "platform/posix/output_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zan::platform {
namespace {

// Tests an OutputReader on real pipes, and the bytes that terminalBytes makes of keystrokes. The
// reader's callback calls wake, which counts under the mutex; waitFor blocks until the total
// reaches the wanted number, so a wake-up that came before the wait still counts.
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
  // The count is a running total: the first wake-up was for the three bytes, the second must come
  // from the end of the pipe, reached once its only write end is closed.
  wakeups.waitFor(2);
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(reader.take(), "");
  ::close(ends[0]);
}

TEST(OutputReaderTest, StopsWhileNothingArrives) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    OutputReader reader(ends[0], [] {});
  }  // the destructor returns although the pipe stays open and silent
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(OutputReaderTest, TerminalBytesOfKeystrokes) {
  struct Case {
    bool extended;
    unsigned char code;
    std::string bytes;
  };
  // Code 130 becomes the two UTF-8 bytes of é; extended code 59 has no bytes and gives an empty
  // string.
  for (const Case& c : {Case{false, 'a', "a"}, Case{false, 13, "\r"}, Case{false, 8, "\x7F"},
                        Case{false, 3, "\x03"}, Case{false, 130, "\xC3\xA9"}, Case{true, 72, "\x1B[A"},
                        Case{true, 75, "\x1B[D"}, Case{true, 83, "\x1B[3~"}, Case{true, 59, ""}}) {
    EXPECT_EQ(terminalBytes(c.extended, c.code), c.bytes) << int{c.code};
  }
}

}  // namespace
}  // namespace zan::platform
