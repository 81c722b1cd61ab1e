// `zan --terminal` inside tmux, typed with send-keys and read with capture-pane: the Northland
// example calculated, saved and quit, its report on the screen in colour and in the file.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/window_support.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// A tmux server of the test's own, its socket in `directory`: tmux leaves its socket behind.
class TmuxServer {
 public:
  TmuxServer(std::string tmux, const std::string& directory)
      : tmux_(std::move(tmux)), socket_(directory + "/tmux") {}
  ~TmuxServer() { run({"kill-server"}); }  // the server ends with its last session
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Starts the server with the session. Not through a pipe: the server, which stays, would hold it.
  std::optional<int> start(const std::string& command) const {
    window::ChildProcess client({tmux_, "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "zan",
                                 "-x", "80", "-y", "30", command},
                                window::environmentWith({}, {"TMUX", "DISPLAY", "WAYLAND_DISPLAY"}));
    return client.waitFor(seconds(30));
  }
  window::Captured run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {tmux_, "-S", socket_, "-f", "/dev/null"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return window::runCapturing(command, window::environmentWith({}, {"TMUX", "DISPLAY", "WAYLAND_DISPLAY"}));
  }
  // The pane's text, one line a row, without (plain) or with (colours) its SGR sequences.
  std::string capture(bool colours = false) const {
    std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "zan"};
    if (colours) arguments.push_back("-e");
    return run(arguments).output;
  }
  bool shows(const std::string& text, std::chrono::seconds timeout = seconds(30)) const {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string tmux_;
  std::string socket_;
};

TEST(TerminalTmuxTest, TheNorthlandExampleIsCalculatedSavedAndQuit) {
  const std::string zan = window::windowProgram();
  if (zan.empty()) GTEST_SKIP() << "zan is not built";
  const auto tmux = window::findProgram("tmux");
  if (!tmux) GTEST_SKIP() << "tmux is not installed";
  const ScratchDirectory scratch("zan-tmux");
  const std::string directory = scratch.path();
  ASSERT_FALSE(directory.empty()) << "no scratch directory";
  TmuxServer server(*tmux, directory);
  const std::string command = "cd '" + directory + "' && ASAN_OPTIONS=detect_leaks=0 '" + zan +
                              "' --terminal; echo \"exit status $?\"; sleep 600";
  ASSERT_EQ(server.start(command), std::optional<int>(0));
  ASSERT_TRUE(server.shows("This program calculates how many tanks")) << server.capture();
  for (const std::string keys : {"x", "Northland", "Enter", "1000000", "Enter", "250", "Enter", "40025",
                                 "Enter", "1250", "Enter", "300", "Enter", "2000", "Enter"}) {
    if (keys == "Enter") {
      server.run({"send-keys", "-t", "zan", "Enter"});
    } else {
      server.run({"send-keys", "-t", "zan", "-l", keys});
    }
  }
  for (const std::string& line : northlandFigureLines()) {
    if (line.empty()) continue;
    EXPECT_TRUE(server.shows(line)) << line << "\n" << server.capture();
  }
  // The report in colour: bright white text (24-bit or the nearest of 256).
  const std::string coloured = server.capture(true);
  EXPECT_NE(coloured.find("\x1b["), std::string::npos) << "no colours in the pane";
  server.run({"send-keys", "-t", "zan", "-l", "W"});
  server.run({"send-keys", "-t", "zan", "Enter"});
  ASSERT_TRUE(server.shows("File Saved as - Northlan.ZAN")) << server.capture();
  // The key that ends the confirmation's wait stays typed: it is the menu's answer.
  server.run({"send-keys", "-t", "zan", "-l", "Q"});
  server.run({"send-keys", "-t", "zan", "Enter"});
  EXPECT_TRUE(server.shows("exit status 0")) << server.capture();
  EXPECT_EQ(readFile(directory + "/NORTHLAN.ZAN"), northlandReport());
}

}  // namespace
}  // namespace zan::testing
