// The window program against outside ends: termination signals while it waits at an answer or at
// the menu, while it saves, while its interpreter floods it or a print waits, and the window closed
// by a window manager's close message. Each run ends with status 0, no message, and its window gone.
// The signals that every host meets alike are in faults_hosts_test.cpp.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fault_support.h"
#include "tests/e2e/window_support.h"
#include "tests/support/northland.h"
#include "tests/support/scratch_files.h"

namespace zan::testing {
namespace {

namespace fs = std::filesystem;
using faults::Launch;
using faults::Program;
using std::chrono::seconds;
using window::Captured;
using window::findProgram;
using window::runCapturing;

constexpr const char* kTitle = window::kWindowTitle;
using faults::kEarlierReport;
const std::vector<std::string> kFigures = {"1000000", "250", "40025", "1250", "300", "2000"};

struct Signal {
  int number;
  const char* name;
};
const std::vector<Signal> kTerminationSignals = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

// The client message of the X protocol as Xlib lays it out (an ABI unchanged since X11R1), so no
// Xlib header, whose macros clash with the test framework's names, is needed.
struct XClientMessage {
  int type = 33;  // ClientMessage
  unsigned long serial = 0;
  int sendEvent = 0;
  void* display = nullptr;
  unsigned long window = 0;
  unsigned long messageType = 0;
  int format = 32;
  long data[5] = {};
};
union XEventBuffer {
  XClientMessage message;
  long pad[24];
};

// Sends `window` the message a window manager's close button sends (WM_DELETE_WINDOW), from a
// child process, so Xlib's memory never becomes the test's.
bool sendDeleteWindow(const std::string& display, const std::string& window) {
  const pid_t child = ::fork();
  if (child == 0) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) ::_exit(2);
    const auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    const auto intern =
        reinterpret_cast<unsigned long (*)(void*, const char*, int)>(::dlsym(x11, "XInternAtom"));
    const auto send =
        reinterpret_cast<int (*)(void*, unsigned long, int, long, XEventBuffer*)>(::dlsym(x11, "XSendEvent"));
    const auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
    if (open == nullptr || intern == nullptr || send == nullptr || close == nullptr) ::_exit(2);
    void* connection = open(display.c_str());
    if (connection == nullptr) ::_exit(3);
    XEventBuffer event{};
    event.message = XClientMessage{};
    event.message.window = std::stoul(window);
    event.message.messageType = intern(connection, "WM_PROTOCOLS", 0);
    event.message.data[0] = static_cast<long>(intern(connection, "WM_DELETE_WINDOW", 0));
    const int sent = send(connection, event.message.window, 0, 0, &event);
    close(connection);
    ::_exit(sent != 0 ? 0 : 4);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class WindowFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zan_ = window::windowProgram();
    if (zan_.empty()) GTEST_SKIP() << "zan, the window program, is not built";
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!findProgram(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    if (!missing.empty())
      GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import; missing: " << missing;
    headless_ = std::getenv("ZAN_HEADLESS");
    xdotool_ = *findProgram("xdotool");
    import_ = *findProgram("import");
    dir_ = scratch_.path();
    ASSERT_FALSE(dir_.empty());
    work_ = dir_ / "work";
    fs::create_directory(work_);
    fs::create_directory(dir_ / "snapshots");
    server_ = std::make_unique<window::VirtualDisplay>(*findProgram("Xvfb"), 800, 600);
    ASSERT_FALSE(server_->display().empty()) << "no X server could be started on :40 to :79";
  }
  void TearDown() override {
    program_.reset();
    server_.reset();
  }

  std::vector<std::string> xEnvironment() const { return window::xClientEnvironment(server_->display()); }

  // The snapshots zan-headless takes after the same keys: "intro", "answer" with part of the name
  // typed, "menu" at the command menu (as it is again after a visit to the interpreter).
  void takeSnapshots() {
    std::string script = "{snap intro}xNor{snap answer}thland{Enter}";
    for (const std::string& figure : kFigures) script += figure + "{Enter}";
    script += "{snap menu}";
    writeFile(dir_ / "keys.txt", script);
    Program run(
        Launch{{headless_, "--keys", (dir_ / "keys.txt").string(), "--out", (dir_ / "snapshots").string()},
               window::environmentWith({}),
               (dir_ / "snapshots").string(),
               {},
               {},
               {}});
    ASSERT_TRUE(run.waitFor().has_value());
  }

  // Starts zan in `work_` with `extra` environment entries and finds and focuses its window.
  ::testing::AssertionResult startZan(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> settings = {"DISPLAY=" + server_->display(), "SDL_VIDEODRIVER=x11",
                                         "SDL_AUDIODRIVER=dummy"};
    // The GL driver's leftovers cannot be told from ours; the window tests look for leaks elsewhere.
    // Freed blocks go back into use at once, as without the sanitizer: held in its quarantine
    // (256 MB) they would look like the growth the flood test looks for.
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr && *asan != '\0' ? asan : "") +
                       (asan != nullptr && *asan != '\0' ? ":" : "") + "detect_leaks=0:quarantine_size_mb=0" +
                       extraSanitizerOptions_);
    settings.insert(settings.end(), extra.begin(), extra.end());
    std::vector<std::string> commandLine = launcher_;
    commandLine.push_back(zan_);
    program_ = std::make_unique<Program>(Launch{commandLine,
                                                window::environmentWith(settings, {"WAYLAND_DISPLAY"}),
                                                work_.string(),
                                                (dir_ / "zan.out").string(),
                                                (dir_ / "zan.err").string(),
                                                {}});
    if (program_->pid() <= 0) return ::testing::AssertionFailure() << "cannot start " << zan_;
    window_ = window::findWindow(xdotool_, server_->display(), faults::kPatience,
                                 [this] { return !program_->waitFor(std::chrono::milliseconds(0)); });
    if (window_.empty()) {
      if (program_->waitFor(std::chrono::milliseconds(0))) {
        return ::testing::AssertionFailure() << "zan ended at once: " << readFile(dir_ / "zan.err");
      }
      return ::testing::AssertionFailure() << "no window appeared";
    }
    if (window::focusWindow(xdotool_, server_->display(), window_, faults::kPatience)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window did not take the keyboard focus";
  }

  void type(const std::string& text) {
    EXPECT_EQ(runCapturing({xdotool_, "type", "--delay", "15", "--", text}, xEnvironment()).status, 0);
  }
  void key(const std::string& name) {
    EXPECT_EQ(runCapturing({xdotool_, "key", "--clearmodifiers", name}, xEnvironment()).status, 0);
  }

  // Types the intro key, the name and the figures, up to the command menu.
  void typeToTheMenu() {
    type("x");
    type("Northland");
    key("Return");
    for (const std::string& figure : kFigures) {
      type(figure);
      key("Return");
    }
  }

  // Waits until the window shows the headless snapshot `name`: zan has acted on every key before.
  ::testing::AssertionResult shows(const std::string& name) {
    const auto expected = window::readPng((dir_ / "snapshots" / (name + ".png")).string());
    if (!expected) return ::testing::AssertionFailure() << "no headless snapshot " << name;
    const auto deadline = faults::Clock::now() + faults::kPatience;
    std::string difference = "no screenshot could be taken";
    while (faults::Clock::now() < deadline) {
      if (program_->waitFor(std::chrono::milliseconds(0)))
        return ::testing::AssertionFailure() << "zan ended before showing " << name;
      const Captured shot = runCapturing({import_, "-window", window_, "png:-"}, xEnvironment());
      if (const auto picture = window::decodePng(shot.output)) {
        const window::Difference found = window::compareScaled(*expected, *picture, 1);
        if (found.count == 0) return ::testing::AssertionSuccess();
        difference = found.first;
      }
    }
    return ::testing::AssertionFailure() << "the window never showed " << name << ": " << difference;
  }

  // Expects zan to end in order: status 0, no message on standard output, its window gone.
  void expectOrderlyEnd() {
    EXPECT_EQ(program_->waitFor(), 0) << readFile(dir_ / "zan.err");
    EXPECT_EQ(readFile(dir_ / "zan.out"), "");
    const Captured found = runCapturing({xdotool_, "search", "--name", kTitle}, xEnvironment());
    EXPECT_EQ(found.output, "") << "the window is still there";
  }

  std::string zan_;
  // What zan is started through (a shell that sets up its standard output), if anything.
  std::vector<std::string> launcher_;
  // Appended to the sanitizer's options zan is started with (":name=value…").
  std::string extraSanitizerOptions_;
  std::string headless_;
  std::string xdotool_;
  std::string import_;
  ScratchDirectory scratch_{"zan-window-faults"};
  fs::path dir_;
  fs::path work_;
  std::unique_ptr<window::VirtualDisplay> server_;
  std::unique_ptr<Program> program_;
  std::string window_;
};

TEST_F(WindowFaultsTest, ASignalAtAnAnswerOrAtTheMenuClosesTheWindow) {
  takeSnapshots();
  for (const Signal& signal : kTerminationSignals) {
    for (const std::string waitingAt : {"answer", "menu"}) {
      SCOPED_TRACE(std::string(signal.name) + " at the " + waitingAt);
      window_.clear();
      ASSERT_TRUE(startZan());
      ASSERT_TRUE(program_->awaitTerminationHandlers());
      if (waitingAt == "answer") {
        type("x");
        type("Nor");
      } else {
        typeToTheMenu();
      }
      ASSERT_TRUE(shows(waitingAt));
      program_->signal(signal.number);
      expectOrderlyEnd();
      EXPECT_EQ(entries(work_), std::vector<std::string>{});
    }
  }
}

TEST_F(WindowFaultsTest, TheWindowManagersCloseMessageAtAnAnswerClosesTheWindow) {
  takeSnapshots();
  ASSERT_TRUE(startZan());
  type("x");
  type("Nor");
  ASSERT_TRUE(shows("answer"));
  ASSERT_TRUE(sendDeleteWindow(server_->display(), window_));
  expectOrderlyEnd();
}

// ---- the close with a wake-up of the event wait in flight, on two busy CPUs ----------------------

// Two CPUs that the test's thread, every program it starts from now on, and two spinning threads
// share while it lives, as on a busy machine with two cores.
class BusyCpus {
 public:
  BusyCpus() {
    ::pthread_getaffinity_np(::pthread_self(), sizeof allowed_, &allowed_);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) {
        CPU_SET(cpu, &chosen);
        ++taken;
      }
    }
    ::pthread_setaffinity_np(::pthread_self(), sizeof chosen, &chosen);
    for (int spinner = 0; spinner < 2; ++spinner) {
      spinners_.emplace_back([](const std::stop_token& stop) {
        volatile uint64_t turns = 0;
        while (!stop.stop_requested()) turns = turns + 1;
      });
    }
  }
  ~BusyCpus() {
    spinners_.clear();
    ::pthread_setaffinity_np(::pthread_self(), sizeof allowed_, &allowed_);
  }
  BusyCpus(const BusyCpus&) = delete;
  BusyCpus& operator=(const BusyCpus&) = delete;

 private:
  cpu_set_t allowed_{};
  // Started after the affinity is set, so they inherit it.
  std::vector<std::jthread> spinners_;
};

class WindowCloseTest : public WindowFaultsTest {
 protected:
  void SetUp() override {
#ifndef ZAN_TEST_EVENT_PUSHER
    GTEST_SKIP() << "built without the library preloaded to push events";
#else
    // Before the X server starts, so that it runs on the busy CPUs too.
    busy_ = std::make_unique<BusyCpus>();
    WindowFaultsTest::SetUp();
    pusher_ = ZAN_TEST_EVENT_PUSHER;
    // The preloaded library comes before the sanitizer's runtime.
    extraSanitizerOptions_ = ":verify_asan_link_order=0";
#endif
  }
  void TearDown() override {
    WindowFaultsTest::TearDown();
    busy_.reset();
  }

  std::unique_ptr<BusyCpus> busy_;
  std::string pusher_;
};

// One way to end: where zan is brought to, what ends it there, and the status it must end with.
struct WayToEnd {
  const char* what;
  // Where it waits: "intro", "answer" or "menu".
  const char* waitingAt;
  std::function<void()> end;
  int status;
  std::vector<std::string> settings;
};

TEST_F(WindowCloseTest, EveryWayToEndGivesTheCalculatorsStatusAndNothingOnStandardError) {
  const auto closeMessage = [this] { ASSERT_TRUE(sendDeleteWindow(server_->display(), window_)); };
  const std::vector<WayToEnd> endings = {
      {"Q at the menu",
       "menu",
       [this] {
         type("q");
         key("Return");
       },
       0,
       {}},
      {"Ctrl+Break at an answer", "answer", [this] { key("ctrl+Pause"); }, 130, {}},
      {"the close message at the intro", "intro", closeMessage, 0, {}},
      {"the close message at an answer", "answer", closeMessage, 0, {}},
      {"the close message at the menu", "menu", closeMessage, 0, {}},
      {"SIGTERM at an answer", "answer", [this] { program_->signal(SIGTERM); }, 0, {}},
      // No printer: "Device unavailable", reported on the redirected standard output.
      {"a run-time error",
       "menu",
       [this] {
         type("p");
         key("Return");
       },
       1,
       {"ZAN_PRINTER="}},
  };
  takeSnapshots();
  constexpr int kRepeats = 2;
  for (const WayToEnd& ending : endings) {
    for (int run = 1; run <= kRepeats; ++run) {
      SCOPED_TRACE(std::string(ending.what) + ", run " + std::to_string(run));
      std::vector<std::string> settings = ending.settings;
      settings.push_back("LD_PRELOAD=" + pusher_);
      window_.clear();
      ASSERT_TRUE(startZan(settings));
      ASSERT_TRUE(program_->awaitTerminationHandlers());
      const std::string waitingAt = ending.waitingAt;
      if (waitingAt == "answer") {
        type("x");
        type("Nor");
      } else if (waitingAt == "menu") {
        typeToTheMenu();
      }
      ASSERT_TRUE(shows(waitingAt));
      ending.end();
      EXPECT_EQ(program_->waitFor(), ending.status);
      EXPECT_EQ(readFile(dir_ / "zan.err"), "");
      const Captured found = runCapturing({xdotool_, "search", "--name", kTitle}, xEnvironment());
      EXPECT_EQ(found.output, "") << "the window is still there";
    }
  }
}

// Each signal apart, so that the runs of one signal need not wait for another's.
class WindowSaveSignalTest : public WindowFaultsTest, public ::testing::WithParamInterface<Signal> {};

TEST_P(WindowSaveSignalTest, SignalsAroundASaveNeverLeaveATemporaryFileOrADamagedReport) {
  // A signal at a random moment around the save's key: no hook can stop a save at a known point.
  // Here the key reaches zan some 5 ms after xdotool starts, so 10 ms spans before, during and after.
  constexpr int kRuns = 4;
  const Signal& signal = GetParam();
  takeSnapshots();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayUs(0, 10000);
  int earlier = 0;
  int saved = 0;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(std::string(signal.name) + " in run " + std::to_string(i));
    window_.clear();
    writeFile(work_ / "NORTHLAN.ZAN", kEarlierReport);
    ASSERT_TRUE(startZan());
    typeToTheMenu();
    ASSERT_TRUE(shows("menu"));
    type("w");
    // The signal is on its way while the key is being typed and the report saved.
    const auto delay = std::chrono::microseconds(delayUs(random));
    std::thread strike([&] {
      std::this_thread::sleep_for(delay);
      program_->signal(signal.number);
    });
    key("Return");
    strike.join();
    expectOrderlyEnd();
    EXPECT_EQ(faults::temporaryFiles(work_), std::vector<std::string>{});
    const std::string report = readFile(work_ / "NORTHLAN.ZAN");
    EXPECT_TRUE(report == kEarlierReport || report == northlandReport()) << report;
    (report == kEarlierReport ? earlier : saved) += 1;
  }
  std::cout << "[          ] " << earlier << " runs ended before the save, " << saved << " after it\n";
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, WindowSaveSignalTest, ::testing::ValuesIn(kTerminationSignals),
                         [](const ::testing::TestParamInfo<Signal>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WindowFaultsTest, WithStandardOutputASocketTheRunTimeErrorStaysInTheWindow) {
  // A desktop launcher hands the program a socket to its journal: nobody would read the report there.
  takeSnapshots();
  int journal[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, journal), 0);
  launcher_ = {"/bin/sh", "-c", "exec \"$0\" >&" + std::to_string(journal[1])};
  ASSERT_TRUE(startZan({"ZAN_PRINTER="}));
  ::close(journal[1]);
  typeToTheMenu();
  ASSERT_TRUE(shows("menu"));
  type("p");
  key("Return");  // no printer: "Device unavailable", then the key prompt in the window
  EXPECT_FALSE(program_->waitFor(std::chrono::milliseconds(1500)).has_value())
      << "zan did not wait for a key";
  const std::string shot = runCapturing({import_, "-window", window_, "txt:-"}, xEnvironment()).output;
  EXPECT_NE(shot.find("#AAAAAA"), std::string::npos) << "no light grey report in the window";
  key("space");
  EXPECT_EQ(program_->waitFor(), 1);
  char sent[64];
  EXPECT_EQ(::recv(journal[0], sent, sizeof sent, MSG_DONTWAIT), 0) << "something was written to the journal";
  ::close(journal[0]);
}

TEST_F(WindowFaultsTest, APrinterCommandsWordsStayOffTheConsoleAndAFailuresAreOneLineInTheLog) {
  takeSnapshots();
  // A print that succeeds: what the command says goes nowhere.
  ASSERT_TRUE(startZan({"ZAN_PRINTER=|echo request id is q-1; echo warning >&2; cat > /dev/null"}));
  typeToTheMenu();
  ASSERT_TRUE(shows("menu"));
  type("p");
  key("Return");
  type("q");
  key("Return");
  EXPECT_EQ(program_->waitFor(), 0);
  EXPECT_EQ(readFile(dir_ / "zan.err"), "");

  // One that fails: its words, as one line, on standard error, which is the window's log.
  ASSERT_TRUE(
      startZan({"ZAN_PRINTER=|cat > /dev/null; echo said on its output; echo 'lp: asleep' >&2; exit 1"}));
  typeToTheMenu();
  ASSERT_TRUE(shows("menu"));
  type("p");
  key("Return");  // "Device fault", reported on standard output, a file here
  EXPECT_EQ(program_->waitFor(), 1);
  EXPECT_NE(readFile(dir_ / "zan.out").find("Device fault"), std::string::npos) << readFile(dir_ / "zan.out");
  EXPECT_EQ(readFile(dir_ / "zan.err"), "zan: the printer said: said on its output; lp: asleep\n");
}

// ---- the interpreter floods the screen, leaves jobs behind, or closes its output --------------------

// The processes of the session `leader` leads (the interpreter's, on its pseudo-terminal).
std::vector<pid_t> sessionMembers(pid_t leader) {
  std::vector<pid_t> members;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (faults::isRunning(pid) && ::getsid(pid) == leader) members.push_back(pid);
  }
  return members;
}

// The resident memory of `pid` in megabytes, 0 when it cannot be told.
long residentMegabytes(pid_t pid) {
  std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return 0;
}

class WindowInterpreterTest : public WindowFaultsTest {
 protected:
  // The interpreter script with `body`, which first writes its process id to $DIR/pid.
  fs::path writeInterpreter(const std::string& body) {
    const fs::path interpreter = dir_ / "interpreter.sh";
    writeFile(interpreter,
              "#!/bin/sh\necho $$ > \"$DIR/pid.tmp\"\nmv \"$DIR/pid.tmp\" \"$DIR/pid\"\n" + body);
    ::chmod(interpreter.c_str(), 0755);
    return interpreter;
  }

  // Starts zan with `body` as its interpreter script (it finds this test's directory in $DIR and
  // writes its process id to $DIR/pid first), goes to the menu and enters the interpreter; the
  // interpreter's process id.
  pid_t enterInterpreter(const std::string& body) {
    const fs::path interpreter = writeInterpreter(body);
    window_.clear();
    fs::remove(dir_ / "pid");
    if (!startZan({"COMSPEC=" + interpreter.string(), "DIR=" + dir_.string()})) return 0;
    typeToTheMenu();
    if (!shows("menu")) return 0;
    type("d");
    key("Return");
    const auto deadline = faults::Clock::now() + faults::kPatience;
    while (!fs::exists(dir_ / "pid") && faults::Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_t shell = 0;
    std::istringstream(readFile(dir_ / "pid")) >> shell;
    return shell;
  }

  // How long zan takes to end after `end` ran, expecting an orderly end. Where zan is waiting for
  // something that never comes, ending at all is ending at once; the time is only reported.
  faults::Clock::duration timeToEnd(const std::function<void()>& end) {
    const auto start = faults::Clock::now();
    end();
    const auto status = program_->waitFor();
    const auto taken = faults::Clock::now() - start;
    EXPECT_EQ(status, 0) << readFile(dir_ / "zan.err");
    expectOrderlyEnd();
    return taken;
  }

  // Ends zan from outside as `way` says: the close button (0) or that termination signal.
  void endFromOutside(int way) {
    if (way == 0) {
      ASSERT_TRUE(sendDeleteWindow(server_->display(), window_));
    } else {
      program_->signal(way);
    }
  }
};

// The ways to end zan from outside, each a test of its own.
constexpr int kCloseButton = 0;
std::string wayToEndName(int way) {
  return way == kCloseButton ? "the close button" : ::strsignal(way);
}
std::string wayToEndTestName(int way) {
  return way == kCloseButton ? "CloseButton" : std::string("SIG") + ::sigabbrev_np(way);
}

class WindowInterpreterEndTest : public WindowInterpreterTest, public ::testing::WithParamInterface<int> {};

// Printed by the flood: a line of 40 digits, the example of a shell whose output never stops.
constexpr const char* kFlood = "yes 0123456789012345678901234567890123456789\n";

TEST_F(WindowInterpreterTest, AFloodKeepsMemoryFlatAndTheKeysReachTheInterpreter) {
  takeSnapshots();
  // The interrupt ends the flood; the interpreter notes it and waits for a line.
  const pid_t shell =
      enterInterpreter("trap 'echo interrupted > \"$DIR/interrupted\"' INT\n" + std::string(kFlood) +
                       "read line\necho \"got $line\" > \"$DIR/line\"\n");
  ASSERT_GT(shell, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long early = residentMegabytes(program_->pid());
  long peak = early;
  for (int sample = 0; sample < 20; ++sample) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peak = std::max(peak, residentMegabytes(program_->pid()));
  }
  EXPECT_LT(peak - early, 32) << "resident memory grew from " << early << " MB to " << peak << " MB";
  std::cout << "resident memory during the flood: " << early << " MB, then at most " << peak << " MB\n";
  const auto interrupted = faults::Clock::now();
  key("ctrl+c");
  // The flood never stops, so keys held behind its output would never arrive.
  while (!fs::exists(dir_ / "interrupted") && faults::Clock::now() - interrupted < faults::kPatience) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto taken = faults::Clock::now() - interrupted;
  EXPECT_TRUE(fs::exists(dir_ / "interrupted")) << "Ctrl+C never reached the interpreter";
  std::cout << "Ctrl+C reached the flooding interpreter in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms\n";
  type("typed");
  key("Return");
  const auto deadline = faults::Clock::now() + faults::kPatience;
  while (!fs::exists(dir_ / "line") && faults::Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(readFile(dir_ / "line"), "got typed\n");
  // Once the interpreter has exited, the results screen is back and takes the menu's keys.
  ASSERT_TRUE(shows("menu"));
  type("q");
  key("Return");
  expectOrderlyEnd();
}

TEST_P(WindowInterpreterEndTest, TheCloseButtonOrASignalEndsAFloodAndTheProgramAtOnce) {
  takeSnapshots();
  const pid_t shell = enterInterpreter(kFlood);
  ASSERT_GT(shell, 0);
  // Long enough for a backlog to build up where the output is not held back.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_FALSE(sessionMembers(shell).empty());
  const auto taken = timeToEnd([&] { endFromOutside(GetParam()); });
  std::cout << wayToEndName(GetParam()) << " ended the flooding interpreter and zan in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms\n";
  EXPECT_EQ(sessionMembers(shell), std::vector<pid_t>{}) << "the interpreter's processes still run";
}

INSTANTIATE_TEST_SUITE_P(WaysToEnd, WindowInterpreterEndTest,
                         ::testing::Values(kCloseButton, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return wayToEndTestName(info.param);
                         });

TEST_F(WindowInterpreterTest, TheResultsReturnWhenTheInterpreterExitsNotWhenItsJobsDo) {
  // The job outlives the terminal's hang-up and holds it open long after the interpreter exits.
  // (Ignored before the job starts: the hang-up can come before a job of its own could ignore it.)
  const std::string body = "trap '' HUP\nsleep 600 &\necho $! > \"$DIR/job\"\necho started\n";
  // The job left behind, ended with the test.
  struct Job {
    pid_t pid = 0;
    ~Job() {
      if (pid > 0) ::kill(pid, SIGKILL);
    }
  } job;
  takeSnapshots();
  const pid_t shell = enterInterpreter(body);
  ASSERT_GT(shell, 0);
  // The menu's keys are taken only once the results screen is back (as it was before the
  // interpreter); before, they are the interpreter's.
  ASSERT_TRUE(shows("menu"));
  job.pid = std::atoi(readFile(dir_ / "job").c_str());
  EXPECT_TRUE(faults::isRunning(job.pid)) << "the results came back only once the job had ended";
  type("q");
  key("Return");
  EXPECT_EQ(program_->waitFor(), 0);
  expectOrderlyEnd();
}

TEST_F(WindowInterpreterTest, AnInterpreterThatClosedItsOutputIsWaitedForAndTheCloseButtonEndsIt) {
  takeSnapshots();
  const pid_t shell = enterInterpreter("exec </dev/null >/dev/null 2>&1\nsleep 100\n");
  ASSERT_GT(shell, 0);
  EXPECT_FALSE(program_->waitFor(std::chrono::milliseconds(300)).has_value());
  // Its sleep outlasts the wait for zan's end.
  const auto taken = timeToEnd([this] { endFromOutside(kCloseButton); });
  std::cout << "the close button ended an interpreter that closed its output, and zan, in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms\n";
  EXPECT_FALSE(faults::isRunning(shell)) << "the interpreter still runs";
}

// ---- a printer that never takes the report --------------------------------------------------------

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFile(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent && state != 'Z') children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// A printer that never takes the report, and a way to end zan while the print waits.
enum class DeafPrinter { UnreadFifo, IdleCommand };
class WindowDeafPrinterTest : public WindowInterpreterTest,
                              public ::testing::WithParamInterface<std::tuple<DeafPrinter, int>> {};

TEST_P(WindowDeafPrinterTest, WhileAPrintWaitsTheWindowRepaintsAndTheCloseButtonOrASignalEndsIt) {
  const auto [kind, way] = GetParam();
  takeSnapshots();
  std::string setting;
  const char* what = nullptr;
  if (kind == DeafPrinter::UnreadFifo) {
    const fs::path fifo = dir_ / "unread-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    setting = fifo.string();
    what = "a FIFO nobody reads";
  } else {
    setting = "|sleep 10000 & sleep 10000";
    what = "a command that neither reads nor exits";
  }
  window_.clear();
  ASSERT_TRUE(startZan({"ZAN_PRINTER=" + setting}));
  typeToTheMenu();
  ASSERT_TRUE(shows("menu"));
  type("p");
  key("Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(program_->waitFor(std::chrono::milliseconds(0)).has_value());
  // Hidden and shown again, the window must draw itself anew while the print waits.
  runCapturing({xdotool_, "windowunmap", "--sync", window_}, xEnvironment());
  runCapturing({xdotool_, "windowmap", "--sync", window_}, xEnvironment());
  const auto deadline = faults::Clock::now() + faults::kPatience;
  bool drawn = false;
  while (!drawn && faults::Clock::now() < deadline) {
    const std::string shot = runCapturing({import_, "-window", window_, "txt:-"}, xEnvironment()).output;
    drawn = shot.find("#FFFFFF") != std::string::npos;
  }
  EXPECT_TRUE(drawn) << "the window stayed blank while the print waited";
  const std::vector<pid_t> commands = childrenOf(program_->pid());
  // Status 0, not the printer's timeout: the end did not wait for the print.
  const auto taken = timeToEnd([&] { endFromOutside(way); });
  std::cout << wayToEndName(way) << " ended a print to " << what << " and zan in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms\n";
  for (const pid_t command : commands) {
    EXPECT_FALSE(faults::isRunning(command)) << "the printer command still runs";
    EXPECT_EQ(faults::membersOfGroupStillRunning(command), std::vector<pid_t>{})
        << "what the printer command started still runs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    PrintersAndWaysToEnd, WindowDeafPrinterTest,
    ::testing::Combine(::testing::Values(DeafPrinter::UnreadFifo, DeafPrinter::IdleCommand),
                       ::testing::Values(kCloseButton, SIGTERM)),
    [](const ::testing::TestParamInfo<std::tuple<DeafPrinter, int>>& info) {
      return std::string(std::get<0>(info.param) == DeafPrinter::UnreadFifo ? "UnreadFifo" : "IdleCommand") +
             "_" + wayToEndTestName(std::get<1>(info.param));
    });

}  // namespace
}  // namespace zan::testing
