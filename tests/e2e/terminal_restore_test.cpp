// Every way out of `zan --terminal` leaves the terminal exactly as it was: its settings as `stty -a`
// shows them, the alternate screen left, the cursor shown.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/terminal_checks.h"
#include "tests/e2e/terminal_fixture.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"

namespace zan::testing {
namespace {

using std::chrono::seconds;
// An upper bound, not a delay: `pumpUntil` returns as soon as its condition holds, so a passing
// run rarely comes near it.
constexpr std::chrono::milliseconds kPatience = seconds(30);

// Whether some row of the screen holds `text`.
bool screenShows(const TerminalSession& session, const std::string& text) {
  // The bounds repeat the 80 by 30 size that `start()` gives the terminal and must change with it.
  // Each row is searched by itself, so a text that wraps onto the next row is not found.
  for (int row = 0; row < 30; ++row) {
    if (session.text(row, 0, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

// One row of the table in `EveryWayOutGivesTheTerminalBack`. `act` gets a session that already
// shows the intro and only has to bring about the end; the loop there waits for the exit and
// checks it.
struct WayOut {
  std::string what;
  std::function<void(TerminalSession&)> act;
  // The exit status, or the signal it dies of.
  int status = 0;
  // Any value but 0 takes precedence: the loop then expects death by that signal and does not look
  // at `status`.
  int signal = 0;
};

class TerminalRestoreTest : public TerminalFixture {
 protected:
  TerminalRestoreTest() : TerminalFixture("zan-terminal-restore") {}

  // Starts zan on a new terminal; `before` gets the terminal's settings from before zan could touch
  // them.
  std::unique_ptr<TerminalSession> start(std::string& before) {
    // The `handle_*=0` options keep AddressSanitizer from installing its own handlers for these
    // signals, so that the rows which send them see how zan itself ends. A build without the
    // sanitizer ignores the variable.
    std::vector<std::string> environment = {
        "TERM=xterm-256color", "COLORTERM=truecolor",
        "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_abort=0:handle_sigbus=0"};
    auto session = std::make_unique<TerminalSession>(
        std::vector<std::string>{zan_, "--terminal"},
        window::environmentWith(environment, {"DISPLAY", "WAYLAND_DISPLAY"}), directory_, 80, 30, 0, 0,
        std::string(), [&before](const std::string& device) { before = sttyOf(device); });
    return session;
  }
};

// Row and column count from 0, and the 20 cells include the blank before "This", so the text has
// to stand at exactly this place.
bool showsIntro(const TerminalSession& session) {
  return session.text(4, 10, 20) == " This program calcul";
}

TEST_F(TerminalRestoreTest, EveryWayOutGivesTheTerminalBack) {
  const std::vector<WayOut> ways = {
      {"Q at the menu", [](TerminalSession& s) { s.send("xNorthland\r1\r1\r1\r1\r1\r1\rQ\r"); }, 0, 0},
      {"a run-time error (the report file is a directory)",
       [this](TerminalSession& s) {
         // A directory under the report's name makes the save after "W" fail, which is the
         // run-time error wanted here.
         std::filesystem::create_directory(directory_ + "/NORTHLAN.ZAN");
         s.send("xNorthland\r1\r1\r1\r1\r1\r1\rW\r");
         // The end asks for a key on the console.
         ASSERT_TRUE(s.pumpUntil([&s] { return screenShows(s, "Path/File access error"); }, kPatience));
         s.send("x");
       },
       1, 0},
      {"Ctrl+C at an answer",
       [](TerminalSession& s) {
         // "x" leaves the intro and byte 3 is what Ctrl+C types, so the break arrives at the name
         // question.
         s.send("x\x03");
         // The end asks for a key on the console.
         ASSERT_TRUE(s.pumpUntil([&s] { return screenShows(s, "*Break*"); }, kPatience));
         s.send("x");
       },
       130, 0},
      {"SIGTERM", [](TerminalSession& s) { kill(s.pid(), SIGTERM); }, 0, 0},
      {"SIGHUP", [](TerminalSession& s) { kill(s.pid(), SIGHUP); }, 0, 0},
      {"SIGINT", [](TerminalSession& s) { kill(s.pid(), SIGINT); }, 0, 0},
      {"SIGSEGV", [](TerminalSession& s) { kill(s.pid(), SIGSEGV); }, 0, SIGSEGV},
      {"SIGABRT", [](TerminalSession& s) { kill(s.pid(), SIGABRT); }, 0, SIGABRT},
      {"SIGBUS", [](TerminalSession& s) { kill(s.pid(), SIGBUS); }, 0, SIGBUS},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.what);
    // Each way starts without a report: the run-time error row leaves a directory of that name
    // behind, which would make a later save fail too.
    std::filesystem::remove_all(directory_ + "/NORTHLAN.ZAN");
    std::string before;
    auto session = start(before);
    ASSERT_GT(session->pid(), 0);
    ASSERT_FALSE(before.empty());
    // Acting only once the intro shows means that zan has already taken the terminal over; a
    // signal sent sooner could end it before there was anything to restore.
    ASSERT_TRUE(session->pumpUntil([&] { return showsIntro(*session); }, kPatience))
        << session->text(4, 0, 80) << session->output().size();
    // Without this check the comparison after the exit would also pass for a program that never
    // changed the settings.
    EXPECT_NE(sttyOf(session->deviceName()), before) << "zan did not set the terminal";
    way.act(*session);
    const auto status = session->waitForExit(kPatience);
    ASSERT_TRUE(status.has_value()) << "zan did not end";
    // A death by signal and an exit code are told apart: Ctrl+C must give a normal exit with 130,
    // while the SIGSEGV row must really die of SIGSEGV.
    if (way.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == way.signal) << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == way.status) << *status;
    }
    // The device can still be opened after zan has ended because the session keeps the master side
    // open.
    EXPECT_EQ(sttyOf(session->deviceName()), before);
    EXPECT_TRUE(leftTheScreen(session->output()));
  }
}

TEST_F(TerminalRestoreTest, AStopGivesTheTerminalBackAndTheReturnTakesItAgain) {
  std::string before;
  auto session = start(before);
  ASSERT_TRUE(session->pumpUntil([&] { return showsIntro(*session); }, kPatience));
  const std::string running = sttyOf(session->deviceName());
  // Twice: the handler is in place again after the first return.
  for (const int stop : {1, 2}) {
    SCOPED_TRACE("stop " + std::to_string(stop));
    kill(session->pid(), SIGTSTP);
    ASSERT_TRUE(session->pumpUntil([&] { return session->stopped(); }, kPatience)) << "zan did not stop";
    // The stop can be noticed before the last output has been read, so one more pump collects what
    // zan wrote on its way out.
    session->pump(std::chrono::milliseconds(100));
    EXPECT_EQ(sttyOf(session->deviceName()), before);
    EXPECT_TRUE(leftTheScreen(session->output()));
    // The count marks where the output stood at the stop. The wait below asks for over 1000 bytes
    // more, so an intro still held by the emulator does not pass for a redraw.
    const size_t shown = session->output().size();
    kill(session->pid(), SIGCONT);
    // Taken back and redrawn.
    ASSERT_TRUE(session->pumpUntil(
        [&] { return session->output().size() > shown + 1000 && showsIntro(*session); }, kPatience));
    EXPECT_EQ(sttyOf(session->deviceName()), running);
  }
  session->send("Q");  // through the intro; Ctrl+Break at the name question ends it
  session->send("\x03");
  ASSERT_TRUE(session->pumpUntil([&] { return screenShows(*session, "*Break*"); }, kPatience));
  session->send("x");
  const auto status = session->waitForExit(kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(sttyOf(session->deviceName()), before);
}

TEST_F(TerminalRestoreTest, AHangUpEndsTheProgram) {
  std::string before;
  auto session = start(before);
  ASSERT_TRUE(session->pumpUntil([&] { return showsIntro(*session); }, kPatience));
  session->hangUp();
  const auto status = session->waitForExit(kPatience);
  ASSERT_TRUE(status.has_value()) << "zan did not end when its terminal hung up";
  // Either kind of end will do here. The settings cannot be compared, since the terminal went away
  // with its master side.
  EXPECT_TRUE(WIFEXITED(*status) || WIFSIGNALED(*status));
}

}  // namespace
}  // namespace zan::testing
