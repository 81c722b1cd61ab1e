// A whole session in each interactive host, typed as a person types: the Northland example with one
// answer refused, saved, printed, a visit to the command interpreter, a second entry and the end,
// every screen against the headless run of the same keys, and the files, the printed copy and the
// exit status as that run gives them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/headless_run.h"
#include "tests/e2e/hosts.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::hosts {
namespace {

// A screen of the session: the headless snapshot it must match, and what leads to it. Where the
// interpreter runs, a person waits for its greeting and answers it (`greeting`, `answer`), which
// the headless run, whose interpreter gets no input, has no need of.
struct Screen {
  std::string snapshot;
  std::string what;
  std::vector<Keys> keys;
  std::string greeting;
  std::vector<Keys> answer;
};

Screen answered(const std::string& value, const std::string& snapshot, const std::string& what) {
  return {snapshot, what, {typed(value), enter()}, {}, {}};
}

// The six figures of an entry after the name, each answer leading to the next question; `tag`
// keeps the snapshot names of two entries apart.
std::vector<Screen> figures(const std::string& tag, const std::vector<std::string>& values) {
  const std::vector<std::pair<std::string, std::string>> next = {{"regions", "regions"},
                                                                 {"soldiers", "soldiers"},
                                                                 {"jets", "jets"},
                                                                 {"bases", "missile bases"},
                                                                 {"tanks", "tanks"}};
  std::vector<Screen> screens;
  for (size_t i = 0; i < next.size(); ++i) {
    screens.push_back(
        answered(values[i], next[i].first + tag, "the " + next[i].second + " question of entry " + tag));
  }
  screens.push_back(answered(values.back(), "results" + tag, "the results of entry " + tag));
  return screens;
}

std::vector<Screen> session() {
  std::vector<Screen> screens = {
      {"intro", "the intro screen", {}, {}, {}},
      {"name1", "the name question of entry 1", {typed("z")}, {}, {}},
      answered("Northland", "networth1", "the net worth question of entry 1"),
      answered("abc", "refused1", "the net worth \"abc\" refused"),
  };
  for (const Screen& s : figures("1", {"1000000", "250", "40025", "1250", "300", "2000"}))
    screens.push_back(s);
  // The confirmation's wait ends only at a key pressed after it began, hence the poll before "x".
  // The interpreter starts on the row below the menu answer, row 29, so its first line end scrolls
  // its greeting up onto row 28.
  const std::vector<Screen> menu = {
      {"saved", "the save confirmation", {typed("W"), enter()}, {}, {}},
      {"menu-x", "the menu with the key that ended the wait", {typed("x")}, {}, {}},
      {"menu-refused", "the menu after \"x\" is refused", {enter()}, {}, {}},
      {"printed", "the menu after printing", {typed("P"), enter()}, {}, {}},
      {"after-shell",
       "the results after the interpreter",
       {typed("D"), enter()},
       "Interpreter here",
       lineAtTheScreen("exit")},
      {"name2", "the name question of entry 2", {typed("N"), enter()}, {}, {}},
      answered("Southland", "networth2", "the net worth question of entry 2"),
  };
  screens.insert(screens.end(), menu.begin(), menu.end());
  for (const Screen& s : figures("2", {"2000000", "500", "60000", "3000", "400", "2500"}))
    screens.push_back(s);
  return screens;
}

class WholeRunTest : public HostTest {
 protected:
  WholeRunTest() : HostTest("zan-whole-run", {"host", "headless", "snapshots", "scratch"}) {}

  // Settings both runs get; `run` keeps their files apart.
  std::vector<std::string> settings(const std::string& run) const {
    return {"COMSPEC=" + directory_ + "/interpreter", "ZAN_PRINTER=" + directory_ + "/" + run + "-printer",
            "ZAN_TEST_READY=" + directory_ + "/" + run + "-ready",
            "ZAN_TEST_LINE=" + directory_ + "/" + run + "-line"};
  }
};

TEST_P(WholeRunTest, ACalculationSavedPrintedShelledAndRedoneEndsAsTheHeadlessRunDoes) {
  // An interpreter that says it is there, waits for one line and keeps it, then leaves. In the
  // headless run its input is empty, so it leaves at once.
  const std::string interpreter = directory_ + "/interpreter";
  writeFile(interpreter,
            "#!/bin/sh\n"
            "printf 'Interpreter here\\r\\n'\n"
            ": > \"$ZAN_TEST_READY\"\n"
            "IFS= read -r line\n"
            "printf '%s\\n' \"$line\" > \"$ZAN_TEST_LINE\"\n"
            "printf 'Leaving\\r\\n'\n");
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
  const std::vector<Screen> screens = session();
  const std::vector<Keys> quit = {typed("Q"), enter()};

  // The same keys through zan-headless, with a snapshot wherever the host is compared.
  std::string keys;
  for (const Screen& screen : screens) keys += script(screen.keys) + "{snap " + screen.snapshot + "}";
  keys += script(quit);
  const HeadlessRun reference = runReference(keys, settings("headless"), directory_ + "/headless",
                                             directory_ + "/snapshots", directory_ + "/scratch");
  ASSERT_EQ(reference.status, 0) << reference.standardError;
  EXPECT_EQ(reference.standardOutput, "");

  // The pictures the host is held to show what they should.
  const Snapshot results = reference.snapshot("results1");
  EXPECT_TRUE(showsText(results, 1, 36, "Northland", 15));
  for (size_t line = 0; line < northlandFigureLines().size(); ++line) {
    EXPECT_TRUE(showsText(results, static_cast<int>(line) + 2, 1, northlandFigureLines()[line], 15));
  }
  EXPECT_TRUE(showsText(reference.snapshot("refused1"), 18, 1, "Redo from start", 15));
  EXPECT_TRUE(showsText(reference.snapshot("saved"), 15, 27, "File Saved as - Northlan.ZAN", 15));
  EXPECT_TRUE(showsText(reference.snapshot("saved"), 16, 27, " Press Any Key When Ready ", 15));
  EXPECT_TRUE(showsText(reference.snapshot("menu-x"), 28, 1, "? x", 15));
  EXPECT_EQ(reference.snapshot("printed").text(28, 1, 3), "?  ");
  EXPECT_TRUE(isBlack(reference.snapshot("printed"), 1, 1, 80));
  EXPECT_EQ(reference.snapshot("after-shell").rows, results.rows);
  EXPECT_TRUE(showsText(reference.snapshot("results2"), 1, 36, "Southland", 15));
  EXPECT_TRUE(showsText(reference.snapshot("results2"), 2, 1, "Networth -  2,000,000", 15));

  // The window with the software renderer, so that leaks are looked for in a sanitizer build.
  const std::unique_ptr<HostRun> run =
      start(GetParam(), {settings("host"), directory_ + "/host", directory_ + "/scratch", {}, true});
  ASSERT_NE(run, nullptr);
  for (const Screen& screen : screens) {
    ASSERT_TRUE(run->type(screen.keys)) << "on the way to " << screen.what;
    if (!screen.greeting.empty()) {
      // The interpreter is ready for its line once it has said so, on row 28.
      const std::string ready = directory_ + "/host-ready";
      const auto deadline = Clock::now() + std::chrono::seconds(60);
      while (access(ready.c_str(), F_OK) != 0 && Clock::now() < deadline && !run->waitForEnd({}))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(access(ready.c_str(), F_OK), 0)
          << "the interpreter did not start on the way to " << screen.what;
      ASSERT_TRUE(run->showsConsoleText(28, 1, screen.greeting)) << "on the way to " << screen.what;
      ASSERT_TRUE(run->type(screen.answer));
    }
    ASSERT_TRUE(run->showsSnapshot(reference, screen.snapshot, screen.what));
  }
  ASSERT_TRUE(run->type(quit));
  const auto status = run->waitForEnd(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "zan did not end after \"Q\"";
  EXPECT_EQ(*status, 0) << run->standardError();
  if (const auto output = run->standardOutput()) {
    EXPECT_EQ(*output, "");
  }

  // The report file: byte for byte what the headless run saved, and the Northland example's text.
  EXPECT_EQ(entries(directory_ + "/host"), std::vector<std::string>{"NORTHLAN.ZAN"});
  EXPECT_EQ(entries(directory_ + "/headless"), std::vector<std::string>{"NORTHLAN.ZAN"});
  const std::string saved = readFile(directory_ + "/host/NORTHLAN.ZAN");
  EXPECT_EQ(saved, readFile(directory_ + "/headless/NORTHLAN.ZAN"));
  EXPECT_EQ(saved, northlandReport());
  EXPECT_EQ(saved.size(), 850U);
  EXPECT_EQ(saved.substr(0, 47), std::string(36, ' ') + "Northland\r\n");
  size_t lines = 0;
  for (size_t at = 0; at < saved.size(); ++lines) {
    const size_t end = saved.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " does not end with 13 10";
    EXPECT_EQ(saved.substr(at, end - at).find_first_of("\r\n"), std::string::npos) << "line " << lines + 1;
    at = end + 2;
  }
  EXPECT_EQ(lines, 26U);

  // The printed copy: the same 26 lines, once.
  EXPECT_EQ(readFile(directory_ + "/host-printer"), saved);
  EXPECT_EQ(readFile(directory_ + "/headless-printer"), saved);

  // The interpreter got the line typed at the screen; the headless one got no input.
  EXPECT_EQ(readFile(directory_ + "/host-line"), "exit\n");
  EXPECT_EQ(readFile(directory_ + "/headless-line"), "\n");
}

INSTANTIATE_TEST_SUITE_P(Hosts, WholeRunTest,
                         ::testing::Values(Host::Window, Host::WindowOpenGl, Host::Terminal), HostName());

}  // namespace
}  // namespace zan::testing::hosts
