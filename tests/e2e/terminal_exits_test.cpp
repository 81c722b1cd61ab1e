// `zan --terminal` can always be left and always gives the terminal back: in a terminal too small
// for the screen, on every signal that ends a process, against a terminal that answers the probe
// with nonsense or floods it, and against one that stops reading.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/terminal_checks.h"
#include "tests/e2e/terminal_fixture.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"

namespace zan::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
constexpr milliseconds kPatience = seconds(30);

bool screenShows(const TerminalSession& session, int rows, const std::string& text) {
  for (int row = 0; row < rows; ++row) {
    if (session.text(row, 0, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

bool showsIntro(const TerminalSession& session) {
  return session.text(4, 10, 20) == " This program calcul";
}

// The largest the program's resident memory has been, in kB (0 when it cannot be read).
long peakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Whether the program waits in a write to the terminal (or in the wait of one) that cannot go on.
bool waitsToWrite(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  syscall >> number;
  return number == SYS_write || number == SYS_ppoll;
}

// Waits for the end without reading the terminal, as a terminal that has stopped reading would.
std::optional<int> waitUnread(TerminalSession& session, milliseconds timeout) {
  const auto deadline = TerminalSession::Clock::now() + timeout;
  while (!session.exited() && TerminalSession::Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  return session.status();
}

class TerminalExitsTest : public TerminalFixture {
 protected:
  TerminalExitsTest() : TerminalFixture("zan-terminal-exits") {
    // The signals that dump core: no core files in the scratch directory.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }

  // zan on a new terminal of `columns` × `rows`; `before` gets the terminal's settings from
  // before zan could touch them.
  std::unique_ptr<TerminalSession> start(std::string& before, int columns = 80, int rows = 30,
                                         std::vector<std::string> options = {}, int widthPx = 0,
                                         int heightPx = 0) {
    std::vector<std::string> argv = {zan_, "--terminal"};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<TerminalSession>(
        argv,
        window::environmentWith({"TERM=xterm-256color", "COLORTERM=truecolor",
                                 "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_abort=0:handle_sigbus=0:"
                                 "quarantine_size_mb=0"},
                                {"DISPLAY", "WAYLAND_DISPLAY"}),
        directory_, columns, rows, widthPx, heightPx, std::string(),
        [&before](const std::string& device) { before = sttyOf(device); });
  }

  // The terminal as it was before zan, the screen left; and the end `expected` (an exit status, or
  // with `bySignal` the signal it died of).
  static void expectGivenBack(TerminalSession& session, const std::string& before, int expected,
                              bool bySignal = false) {
    const auto status = session.waitForExit(kPatience);
    ASSERT_TRUE(status.has_value()) << "zan did not end";
    if (bySignal) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == expected) << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == expected) << *status;
    }
    EXPECT_EQ(settingsOf(sttyOf(session.deviceName())), settingsOf(before));
    EXPECT_TRUE(leftTheScreen(session.output()));
  }

  // The settings without the size, which a resize changes.
  static std::string settingsOf(const std::string& stty) { return stty.substr(stty.find('\n') + 1); }
};

struct SmallCase {
  std::string what;
  int columns = 80;
  int rows = 24;
  std::function<void(TerminalSession&)> act;
  int status = 0;
  bool terminalRemains = true;
};

// An 80 × 24 terminal, and the 80 × 25 of the text console: the request to enlarge it, and keys
// still read.
TEST_F(TerminalExitsTest, ATerminalTooSmallStillTakesItsKeys) {
  const auto breakAndAKey = [](TerminalSession& s) {
    s.send("\x03");
    ASSERT_TRUE(s.pumpUntil([&s] { return screenShows(s, 25, "*Break*"); }, kPatience));
    s.send("x");
  };
  const std::vector<SmallCase> cases = {
      {"Ctrl+C at the intro", 80, 24, breakAndAKey, 130},
      {"Ctrl+C on the text console's 25 rows, after keys typed", 80, 25,
       [&](TerminalSession& s) {
         s.send("xQ\x1b[A");
         breakAndAKey(s);
       },
       130},
      {"keys typed while too small, acted on once it fits", 80, 24,
       [](TerminalSession& s) {
         s.send("xZorblax");
         s.pump(milliseconds(100));
         EXPECT_FALSE(screenShows(s, 24, "Zorblax"));
         s.resize(80, 30);
         ASSERT_TRUE(s.pumpUntil([&s] { return screenShows(s, 30, "Zorblax"); }, kPatience))
             << "the keys typed while too small were not acted on";
         EXPECT_FALSE(showsIntro(s));
         s.send("\r1\r1\r1\r1\r1\r1\rQ\r");
       },
       0},
      {"more keys than are kept: dropped with one bell", 80, 24,
       [&](TerminalSession& s) {
         const size_t before = s.output().size();
         // The host keeps 4096.
         s.send(std::string(5000, '1'));
         breakAndAKey(s);
         const std::string since = s.output().substr(before);
         EXPECT_EQ(std::count(since.begin(), since.end(), '\a'), 1);
       },
       130},
      {"SIGTERM", 80, 24, [](TerminalSession& s) { kill(s.pid(), SIGTERM); }, 0},
      {"a hang-up", 80, 24, [](TerminalSession& s) { s.hangUp(); }, 0, false},
  };
  for (const SmallCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string before;
    auto session = start(before, c.columns, c.rows);
    ASSERT_TRUE(session->pumpUntil(
        [&] { return screenShows(*session, c.rows, "Please enlarge the terminal to at least 80 x 30"); },
        kPatience));
    c.act(*session);
    if (!c.terminalRemains) {
      EXPECT_TRUE(session->waitForExit(kPatience).has_value()) << "zan did not end";
      continue;
    }
    expectGivenBack(*session, before, c.status);
  }
}

TEST_F(TerminalExitsTest, EverySignalThatEndsAProcessGivesTheTerminalBackFirst) {
  // SIGPIPE and SIGXFSZ are ignored on purpose (a write fails instead), so they are not here.
  const std::vector<std::pair<std::string, int>> signals = {
      {"SIGQUIT", SIGQUIT},   {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
      {"SIGXCPU", SIGXCPU},   {"SIGSYS", SIGSYS},     {"SIGTRAP", SIGTRAP},     {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},   {"SIGPWR", SIGPWR},     {"SIGSTKFLT", SIGSTKFLT}, {"SIGIO", SIGIO},
      {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX},
  };
  for (const auto& [name, number] : signals) {
    SCOPED_TRACE(name);
    std::string before;
    auto session = start(before);
    ASSERT_TRUE(session->pumpUntil([&] { return showsIntro(*session); }, kPatience));
    kill(session->pid(), number);
    expectGivenBack(*session, before, number, true);
  }
}

// Cells of 10 × 20 pixels: the sixel picture takes 64 × 25 cells, centred at row 8, column 19.
TEST_F(TerminalExitsTest, SizesNoTerminalCanHaveAreNotBelieved) {
  const std::vector<std::pair<std::string, std::string>> replies = {
      {"a cell of 0 pixels", "\x1b[6;0;0t"},
      {"a cell 1 pixel wide and 99,999,999 high", "\x1b[6;99999999;1t"},
      {"a text area of 99,999,999 pixels", "\x1b[4;99999999;99999999t"},
      {"a text area smaller than its cells", "\x1b[4;20;30t"},
  };
  for (const auto& [what, reply] : replies) {
    SCOPED_TRACE(what);
    std::string before;
    auto session = start(before, 100, 40, {"--graphics=sixel"}, 1000, 800);
    session->answerFirst(reply);
    ASSERT_TRUE(session->pumpUntil(
        [&] { return session->output().find("\x1b[8;19H\x1bP0;1;0q") != std::string::npos; }, kPatience))
        << "the picture is not where the terminal's real cells put it";
    EXPECT_EQ(session->output().find("Please enlarge"), std::string::npos);
    kill(session->pid(), SIGTERM);
    expectGivenBack(*session, before, 0);
  }
}

// A megabyte before the probe's last answer, as a terminal with a reply that long would send it:
// the program grows by no more than a few megabytes over a run that had none.
TEST_F(TerminalExitsTest, AFloodOfInputLeavesMemoryBounded) {
  std::string overLong = "\x1bO";
  overLong.append(1000, '1');
  overLong += 'A';
  const std::vector<std::pair<std::string, std::string>> floods = {
      {"none", ""},
      {"over-long sequences", overLong},
      {"characters", "x"},
      {"arrow keys", "\x1b[A\x1b[B\x1b[C\x1b[D"},
  };
  long baselineKb = 0;
  for (const auto& [what, unit] : floods) {
    SCOPED_TRACE(what);
    std::string megabyte;
    while (!unit.empty() && megabyte.size() < (1U << 20)) megabyte += unit;
    std::string before;
    auto session = start(before);
    session->answerFirst(megabyte);
    // Any key leaves the intro; the keys then go to the empire's name.
    ASSERT_TRUE(session->pumpUntil(
        [&] { return showsIntro(*session) || screenShows(*session, 30, "Empire Name"); }, kPatience));
    ASSERT_FALSE(session->exited());
    const long peakKb = peakResidentKb(session->pid());
    ASSERT_GT(peakKb, 0);
    if (unit.empty()) {
      baselineKb = peakKb;
    } else {
      EXPECT_LT(peakKb, baselineKb + 4 * 1024) << "from " << baselineKb << " kB";
    }
    kill(session->pid(), SIGTERM);
    expectGivenBack(*session, before, 0);
  }
}

struct StuckCase {
  std::string what;
  int signal = 0;
};

// Nobody reads the terminal any more; it fills, and zan's writes cannot go on.
TEST_F(TerminalExitsTest, ATerminalThatStopsReadingHoldsNeitherTheEndNorAStopBack) {
  const std::vector<StuckCase> cases = {{"SIGTERM", SIGTERM}, {"SIGTSTP", SIGTSTP}};
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string before;
    auto session = start(before);
    ASSERT_TRUE(session->pumpUntil([&] { return showsIntro(*session); }, kPatience));
    // Each resize redraws the whole screen; unread, the redraws fill the terminal.
    bool stuck = false;
    for (int storm = 0; storm < 400 && !stuck; ++storm) {
      session->resize(storm % 2 == 0 ? 100 : 80, 30);
      std::this_thread::sleep_for(milliseconds(5));
      stuck = waitsToWrite(session->pid());
    }
    ASSERT_TRUE(stuck) << "the terminal did not fill";
    session->resize(80, 30);
    const auto sent = TerminalSession::Clock::now();
    kill(session->pid(), c.signal);
    if (c.signal == SIGTSTP) {
      const auto deadline = sent + seconds(5);
      while (!session->stopped() && TerminalSession::Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(10));
      }
      ASSERT_TRUE(session->stopped()) << "zan did not stop";
      kill(session->pid(), SIGCONT);
      ASSERT_TRUE(session->pumpUntil([&] { return showsIntro(*session); }, kPatience));
      kill(session->pid(), SIGTERM);
      expectGivenBack(*session, before, 0);
      continue;
    }
    const auto status = waitUnread(*session, seconds(5));
    ASSERT_TRUE(status.has_value()) << "zan did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(settingsOf(sttyOf(session->deviceName())), settingsOf(before));
  }
}

}  // namespace
}  // namespace zan::testing
