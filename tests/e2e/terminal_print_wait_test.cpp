// A print that waits for its printer in `zan --terminal` leaves the terminal alive: a resize is
// redrawn meanwhile, the print goes on as soon as the printer takes bytes again, and a termination
// signal ends the wait and the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/fault_support.h"
#include "tests/e2e/terminal_fixture.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"
#include "tests/support/northland.h"

namespace zan::testing {
namespace {

using std::chrono::seconds;
// Below the printer's own patience (30 seconds): a wait that only its timeout ends fails the test.
constexpr std::chrono::milliseconds kPatience = seconds(20);

bool screenHolds(const TerminalSession& session, int rows, int columns, const std::string& text) {
  for (int row = 0; row < rows; ++row) {
    if (session.text(row, 0, columns).find(text) != std::string::npos) return true;
  }
  return false;
}

// Whether process `pid` has the file at `path` open (a FIFO, which std::filesystem::equivalent
// does not compare).
bool hasOpen(pid_t pid, const std::filesystem::path& path) {
  struct stat wanted {};
  if (::stat(path.c_str(), &wanted) != 0) return false;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    struct stat target {};
    if (::stat(entry.path().c_str(), &target) == 0 && target.st_dev == wanted.st_dev &&
        target.st_ino == wanted.st_ino)
      return true;
  }
  return false;
}

struct WaitEnd {
  std::string what;
  // What ends the wait once the print waits, and the checks of that end.
  std::function<void(TerminalSession&, faults::FullFifo&)> act;
};

class TerminalPrintWaitTest : public TerminalFixture {
 protected:
  TerminalPrintWaitTest() : TerminalFixture("zan-terminal-print") {}
};

TEST_F(TerminalPrintWaitTest, WhileAPrintWaitsAResizeIsRedrawnAndTheReaderOrASignalEndsTheWait) {
  const std::vector<WaitEnd> ways = {
      {"the printer takes the bytes",
       [](TerminalSession& session, faults::FullFifo& printer) {
         const std::string printed =
             printer.read(printer.fillerBytes() + northlandReport().size(), kPatience);
         EXPECT_EQ(printed.substr(std::min(printed.size(), printer.fillerBytes())), northlandReport());
         // At the menu again once the print is over; a print ended by its timeout would end in a
         // run-time error instead.
         session.send("Q\r");
         const auto status = session.waitForExit(kPatience);
         ASSERT_TRUE(status.has_value()) << "zan did not end";
         EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
       }},
      {"SIGTERM",
       [](TerminalSession& session, faults::FullFifo&) {
         kill(session.pid(), SIGTERM);
         const auto status = session.waitForExit(kPatience);
         ASSERT_TRUE(status.has_value()) << "zan did not end";
         // 0, not the run-time error of the printer's timeout.
         EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
       }},
  };
  for (size_t way = 0; way < ways.size(); ++way) {
    SCOPED_TRACE(ways[way].what);
    const std::filesystem::path fifo = std::filesystem::path(directory_) / ("printer-" + std::to_string(way));
    faults::FullFifo printer(fifo);
    ASSERT_TRUE(printer.ready());
    TerminalSession session({zan_, "--terminal"},
                            window::environmentWith({"TERM=xterm-256color", "ZAN_PRINTER=" + fifo.string(),
                                                     "ASAN_OPTIONS=detect_leaks=0"},
                                                    {"DISPLAY", "WAYLAND_DISPLAY"}),
                            directory_, 80, 30);
    ASSERT_TRUE(session.pumpUntil([&] { return screenHolds(session, 30, 80, "This program calculates"); },
                                  kPatience));
    session.send("xNorthland\r1000000\r250\r40025\r1250\r300\r2000\rP\r");
    // Open and full, the printer holds the print until it is read.
    ASSERT_TRUE(session.pumpUntil([&] { return hasOpen(session.pid(), fifo); }, kPatience))
        << "zan never opened the printer";
    session.resize(70, 24);
    ASSERT_TRUE(session.pumpUntil(
        [&] {
          return screenHolds(session, 24, 70, "enlarge the terminal to at least 80 x 30 (it is 70 x 24)");
        },
        kPatience))
        << "the resize was not redrawn while the print waited";
    session.resize(80, 30);
    // Redrawn at its size again, the print still waiting: from here on only the printer wakes it.
    ASSERT_TRUE(session.pumpUntil([&] { return screenHolds(session, 30, 80, "(P)rint a Copy to Printer"); },
                                  kPatience));
    ways[way].act(session, printer);
  }
}

}  // namespace
}  // namespace zan::testing
