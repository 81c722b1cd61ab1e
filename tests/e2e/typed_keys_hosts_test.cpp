// Keys typed in each interactive host, screen after screen against what zan-headless shows after the
// same keys: a whole entry and a menu answer that matches nothing, and a visit to the interpreter,
// which runs at the calculator's screen and takes the keys typed there, as zan-headless's does when
// it runs the interpreter on its screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/hosts.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::hosts {
namespace {

namespace fs = std::filesystem;

// What is typed before the screen is compared again: keys, and then, only where someone sits at
// the screen, a wait until a file exists and keys typed after it.
struct Stage {
  std::string name;
  std::vector<Keys> keys;
  std::string awaitedFile;
  std::vector<Keys> atTheScreen;
};

// From the intro through a whole entry: one key for the intro, a name and six figures.
std::vector<Stage> stagesToTheMenu() {
  std::vector<Stage> stages = {{"the intro screen", {}, {}, {}},
                               {"the screen after the intro key", {typed("x")}, {}, {}},
                               {"the screen after the name", {typed("Northland"), enter()}, {}, {}}};
  const std::vector<std::pair<const char*, const char*>> figures = {{"first", "5000000"}, {"second", "40"},
                                                                    {"third", "100000"},  {"fourth", "2000"},
                                                                    {"fifth", "300"},     {"sixth", "5000"}};
  for (const auto& [ordinal, figure] : figures)
    stages.push_back(
        {std::string("the screen after the ") + ordinal + " figure", {typed(figure), enter()}, {}, {}});
  return stages;
}

std::string snapshotName(size_t stage) {
  return "stage" + std::to_string(stage);
}

class TypedKeysHostsTest : public HostTest {
 protected:
  TypedKeysHostsTest() : HostTest("zan-typed-keys", {"headless", "host", "snapshots", "scratch"}) {}

  // Types each stage in the host and expects the headless run's screen after it (the headless run
  // with `options`). Then types `last` where it is given, and expects the headless run's status;
  // else asks the program to end, as a closed window or terminal does, and expects status 0.
  void playStages(const std::vector<Stage>& stages, const std::vector<std::string>& options = {},
                  const std::vector<Keys>& last = {}) {
    std::string keys;
    for (size_t i = 0; i < stages.size(); ++i)
      keys += script(stages[i].keys) + "{snap " + snapshotName(i) + "}";
    keys += script(last);
    const HeadlessRun reference =
        runReference(keys, environment_, (dir() / "headless").string(), (dir() / "snapshots").string(),
                     (dir() / "scratch").string(), options);
    ASSERT_NE(reference.status, -1) << "zan-headless did not finish";
    const std::unique_ptr<HostRun> run =
        start(GetParam(), {environment_, (dir() / "host").string(), (dir() / "scratch").string(), {}});
    ASSERT_NE(run, nullptr);
    for (size_t i = 0; i < stages.size(); ++i) {
      const Stage& stage = stages[i];
      ASSERT_TRUE(run->type(stage.keys)) << "on the way to " << stage.name;
      if (!stage.awaitedFile.empty()) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!fs::exists(stage.awaitedFile) && Clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(stage.awaitedFile)) << stage.awaitedFile << " did not appear";
      }
      ASSERT_TRUE(run->type(stage.atTheScreen)) << "on the way to " << stage.name;
      ASSERT_TRUE(fs::exists(dir() / "snapshots" / (snapshotName(i) + ".png")))
          << "zan-headless ended before " << stage.name;
      ASSERT_TRUE(run->showsSnapshot(reference, snapshotName(i), stage.name));
    }
    if (!last.empty()) {
      ASSERT_TRUE(run->type(last));
      const auto status = run->waitForEnd(std::chrono::seconds(30));
      ASSERT_TRUE(status.has_value()) << "zan did not end after the last keys";
      EXPECT_EQ(*status, reference.status) << run->standardError();
      return;
    }
    run->signal(SIGTERM);
    const auto status = run->waitForEnd(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "zan did not end when asked to";
    EXPECT_EQ(*status, 0) << run->standardError();
  }

  // Given to both runs.
  std::vector<std::string> environment_;
};

TEST_P(TypedKeysHostsTest, TypedKeysShowWhatTheHeadlessRunShows) {
  std::vector<Stage> stages = stagesToTheMenu();
  stages.push_back({"the screen after a menu answer that matches nothing", {typed("zz"), enter()}, {}, {}});
  playStages(stages);
}

TEST_P(TypedKeysHostsTest, TheInterpreterRunsAtTheScreenAndTakesTheKeysTyped) {
  // An interpreter that, on a terminal, waits for the line "exit" (any other line keeps it waiting)
  // and says when it is ready for it; without a terminal, as in the headless run, it ends at once.
  const std::string ready = (dir() / "interpreter-ready").string();
  const std::string interpreter = (dir() / "interpreter").string();
  writeFile(interpreter,
            "#!/bin/sh\n"
            "stty -echo -onlcr 2>/dev/null\n"
            "printf 'Interpreter here\\r\\n'\n"
            "if [ -t 0 ]; then\n"
            "  : > \"$ZAN_TEST_READY\"\n"
            "  while read answer && [ \"$answer\" != exit ]; do :; done\n"
            "fi\n"
            "printf 'Leaving\\r\\n'\n");
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
  environment_ = {"COMSPEC=" + interpreter, "ZAN_TEST_READY=" + ready};
  std::vector<Stage> stages = stagesToTheMenu();
  stages.push_back(
      {"the report after the interpreter", {typed("d"), enter()}, ready, lineAtTheScreen("exit")});
  playStages(stages);
}

TEST_P(TypedKeysHostsTest, TheInterpreterTakesTheKeysAsZanHeadlessTypesThemOnItsScreen) {
  // The system's own interpreter, with a prompt that names no user or directory.
  environment_ = {"COMSPEC=/bin/sh", "PS1=> ", "ENV="};
  std::vector<Stage> stages = stagesToTheMenu();
  stages.push_back({"the interpreter's prompt", {typed("d"), enter()}, {}, {}});
  stages.push_back({"the interpreter's answer to a command", {typed("echo hi"), enter()}, {}, {}});
  stages.push_back({"the report after the interpreter's exit", {typed("exit"), enter()}, {}, {}});
  stages.push_back({"the menu line after the interpreter", {typed("zz"), enter()}, {}, {}});
  const std::vector<Keys> quit = {typed("q"), enter()};
  playStages(stages, {"--interpreter=screen"}, quit);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TypedKeysHostsTest,
                         ::testing::Values(Host::Window, Host::WindowOpenGl, Host::Terminal), HostName());

}  // namespace
}  // namespace zan::testing::hosts
