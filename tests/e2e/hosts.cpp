// The hosts behind one interface: zan-headless and the window run as programs held by the fault
// tests' harness, the terminal on a pseudo-terminal read by a terminal emulator library.
#include "tests/e2e/hosts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/glyphs.h"
#include "platform/host.h"
#include "tests/e2e/fault_support.h"
#include "tests/e2e/terminal_screen_match.h"
#include "tests/e2e/terminal_session.h"
#include "tests/e2e/window_support.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::hosts {
namespace {

using faults::kPatience;
using std::chrono::milliseconds;

// Light grey, colour 7, as the window shows it.
constexpr uint32_t kLightGrey = 0xAAAAAA;

// `base` with `extra` over it: a later entry for a name replaces an earlier one.
std::vector<std::string> merged(std::vector<std::string> base, const std::vector<std::string>& extra) {
  // Each entry has to be NAME=value. The prefix includes the `=`, so TERM does not remove
  // TERMINFO; an entry without `=` would give an empty prefix, which matches and erases
  // everything. For example, TERM=a and DISPLAY=:1 with TERM=b over them become DISPLAY=:1 and
  // TERM=b.
  for (const std::string& entry : extra) {
    const std::string prefix = entry.substr(0, entry.find('=') + 1);
    std::erase_if(base, [&](const std::string& old) { return old.rfind(prefix, 0) == 0; });
    base.push_back(entry);
  }
  return base;
}

// AddressSanitizer's options as the test runner has them, with `extra` (":name=value…") after.
std::string sanitizerOptions(const std::string& extra) {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string options = inherited != nullptr ? inherited : "";
  // Drops the leading colon, which is put back only between two non-empty parts: inherited "a=1"
  // and extra ":b=2" give "a=1:b=2", and with nothing inherited just "b=2". An empty string is
  // kept apart because `substr(1)` would throw on it.
  const std::string added = extra.empty() ? extra : extra.substr(1);
  if (!options.empty() && !added.empty()) options += ":";
  return "ASAN_OPTIONS=" + options + added;
}

::testing::AssertionResult failedIf(bool failed, const std::string& why) {
  // `failed` is the condition that makes the check fail, so callers pass the negation of what they
  // expect.
  if (failed) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionSuccess();
}

// Whether the cells row/column.. of `shot` show `text` (ASCII), each glyph in `ink` on black.
::testing::AssertionResult cellsShow(const window::RgbImage& shot, int row, int column,
                                     const std::string& text, uint32_t ink) {
  // The text grid takes 80 columns of 8 pixels and 30 rows of 16; a smaller image would be read
  // outside its pixels.
  if (shot.width < 640 || shot.height < 480)
    return ::testing::AssertionFailure() << "the window is too small";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = platform::kGlyphs[static_cast<uint8_t>(text[i])];
    const int left = (column - 1 + static_cast<int>(i)) * 8;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Both the lit and the unlit pixels have to match exactly, so a wrong background fails as
        // well as a wrong glyph.
        const uint32_t want = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0 ? ink : 0;
        const uint32_t got = shot.pixel(left + x, (row - 1) * 16 + y);
        if (got != want) {
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << column + static_cast<int>(i) << " has " << std::hex << got
                 << " at (" << std::dec << x << ", " << y << ") instead of " << std::hex << want;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// zan-headless or the window: a program of the fault tests' harness, with standard output and
// error in files of the scratch directory.
class ProgramRun : public HostRun {
 public:
  // Starts nothing: `program_` stays null until a derived class calls `launch`.
  explicit ProgramRun(RunSettings settings) : settings_(std::move(settings)) {}

  [[nodiscard]] pid_t pid() override { return program_ ? program_->pid() : -1; }
  // Unlike the waits below, this does not start a program that is not yet running; the signal is
  // then dropped.
  void signal(int number) override {
    if (program_) program_->signal(number);
  }
  std::optional<int> waitForEnd(Clock::duration timeout) override {
    // `running` is virtual and may be what starts the program, as in the headless run. The result
    // is also empty when the program could not be started.
    if (!running()) return std::nullopt;
    return program_->waitFor(timeout);
  }
  ::testing::AssertionResult awaitTerminationHandlers() override {
    // `running` has to come first: it makes sure `program_` exists before it is used.
    return failedIf(!running() || !program_->awaitTerminationHandlers(),
                    "the termination handlers never came");
  }
  ::testing::AssertionResult awaitBlockedInPipeWrite() override {
    return failedIf(!running() || !program_->awaitBlockedInPipeWrite(), "it never waited to write to a pipe");
  }
  [[nodiscard]] std::optional<std::string> standardOutput() const override {
    // The file carries the name given to `launch`, such as headless.out, so it is meaningful only
    // after that call.
    return readFile(settings_.scratch + "/" + name_ + ".out");
  }
  [[nodiscard]] std::string standardError() const override {
    return readFile(settings_.scratch + "/" + name_ + ".err");
  }

 protected:
  // Starts `argv` with the settings' environment over `environment`.
  bool launch(const std::string& name, const std::vector<std::string>& argv,
              const std::vector<std::string>& environment) {
    // `environment` is passed on as it stands; callers have already merged `settings_.environment`
    // into it.
    name_ = name;
    program_ = std::make_unique<faults::Program>(faults::Launch{argv,
                                                                environment,
                                                                settings_.directory,
                                                                settings_.scratch + "/" + name + ".out",
                                                                settings_.scratch + "/" + name + ".err",
                                                                {}});
    // `program_` is set even when the start failed, which is why `running` tests the process id
    // too.
    return program_->pid() > 0;
  }
  // Starts the program where it has not been started yet; whether it runs (or ran).
  virtual bool running() { return program_ && program_->pid() > 0; }

  RunSettings settings_;
  std::string name_;
  std::unique_ptr<faults::Program> program_;
};

// A scripted run, which needs all its keys before it starts. `type` only gathers them, and the
// first wait that calls `running` writes the script and launches the program, so a test types
// everything first and waits afterwards. Checks of the live screen cannot be made here:
// `showsSnapshot` and `leftNoScreen` succeed without looking, and `showsConsoleText` fails.
class HeadlessHostRun : public ProgramRun {
 public:
  using ProgramRun::ProgramRun;

  ::testing::AssertionResult type(const std::vector<Keys>& keys) override {
    // The script file is written once, at launch, so later keys would never reach the program.
    if (program_)
      return ::testing::AssertionFailure() << "the scripted run has started: it takes no more keys";
    script_ += script(keys);
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult showsSnapshot(const HeadlessRun&, const std::string&,
                                           const std::string&) override {
    // Neither compares nor starts anything, so a test shared by the hosts can go on typing after
    // it.
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult showsConsoleText(int, int, const std::string&) override {
    return ::testing::AssertionFailure() << "the scripted runner has no one at its screen to wait for text";
  }
  ::testing::AssertionResult leftNoScreen() override { return ::testing::AssertionSuccess(); }

 protected:
  // Launches on the first call and only reports on later ones. Without ZAN_HEADLESS `program_`
  // stays null, so `type` still accepts keys and the next call tries again.
  bool running() override {
    if (!program_) {
      const std::string keys = settings_.scratch + "/keys.txt";
      // The file has to be complete before the launch, as the program gets only its path.
      writeFile(keys, script_);
      const char* headless = std::getenv("ZAN_HEADLESS");
      if (headless == nullptr) return false;
      // The result of `launch` is not needed, because the base class checks the process id below.
      // The sanitizer options are merged last here, so they replace an ASAN_OPTIONS entry of the
      // settings.
      launch("headless", {headless, "--keys", keys, "--out", settings_.scratch},
             window::environmentWith(
                 merged(settings_.environment, {sanitizerOptions(settings_.sanitizerOptions)})));
    }
    return ProgramRun::running();
  }

 private:
  std::string script_;
};

// The window program on an X server of its own, driven with xdotool and read back through
// screenshots. The constructor does the whole start: server, program, window, then keyboard focus.
// A failed step is reported as a test failure and leaves `window_` empty, which `ready` tells to
// `start`; the other methods expect a ready run.
class WindowHostRun : public ProgramRun {
 public:
  WindowHostRun(RunSettings settings, bool openGl)
      : ProgramRun(std::move(settings)),
        xdotool_(window::findProgram("xdotool").value_or("")),
        import_(window::findProgram("import").value_or("")),
        server_(window::findProgram("Xvfb").value_or(""), 800, 600) {
    if (server_.display().empty()) {
      ADD_FAILURE() << "no X server could be started on :40 to :79";
      return;
    }
    // The program gets this run's own display, and SDL's dummy audio driver spares it a sound
    // device.
    std::vector<std::string> environment = {"DISPLAY=" + server_.display(), "SDL_VIDEODRIVER=x11",
                                            "SDL_AUDIODRIVER=dummy"};
    std::string options;
    if (openGl) environment.push_back("SDL_RENDER_DRIVER=opengl");
    // Leaks are looked for only when the settings ask for it and rendering is in software; an
    // OpenGL run turns the check off even when asked.
    if (settings_.windowLeakCheck && !openGl) {
      // SDL cannot shut D-Bus down, so its connection alone may outlive the program.
      const std::string suppressions = settings_.scratch + "/leaks.supp";
      // Written before the launch, because the program's leak checker opens it by the path in
      // LSAN_OPTIONS.
      writeFile(suppressions, "leak:libdbus-1.so\n");
      environment.insert(environment.end(),
                         {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0",
                          "LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0"});
    } else {
      options = ":detect_leaks=0";
    }
    // Both parts begin with a colon when not empty: ":detect_leaks=0" and ":x=1" become
    // "detect_leaks=0:x=1". The settings' options come last, so they can override the choice made
    // above.
    environment.push_back(sanitizerOptions(options + settings_.sanitizerOptions));
    const std::string zan = window::windowProgram();
    // The settings' environment is merged over the entries above, so a test can replace any of
    // them, such as the video driver.
    if (!launch("zan", {zan},
                window::environmentWith(merged(environment, settings_.environment), {"WAYLAND_DISPLAY"}))) {
      ADD_FAILURE() << "cannot start " << zan;
      return;
    }
    // The callback is true as long as the program has not ended, so that the search can tell a
    // slow start from a program that is gone.
    window_ = window::findWindow(xdotool_, server_.display(), kPatience,
                                 [this] { return !program_->waitFor(milliseconds(0)); });
    if (window_.empty()) {
      ADD_FAILURE() << "no window appeared; zan said: " << standardError();
    } else if (!window::focusWindow(xdotool_, server_.display(), window_, kPatience)) {
      ADD_FAILURE() << "the window did not take the keyboard focus";
      // Without the focus typed keys would go elsewhere, so the run is made to count as not ready.
      window_.clear();
    }
  }

  [[nodiscard]] bool ready() const { return !window_.empty(); }

  ::testing::AssertionResult type(const std::vector<Keys>& keys) override {
    // A named key such as Return goes through xdotool's `key`, plain text through `type` with 15
    // ms between characters. The `--` keeps text that starts with a dash from being taken as an
    // option.
    for (const Keys& key : keys) {
      // Real key events through the XTEST extension, to the focused window.
      const std::vector<std::string> command =
          key.xKeyName ? std::vector<std::string>{xdotool_, "key", "--clearmodifiers", key.xdotool}
                       : std::vector<std::string>{xdotool_, "type", "--delay", "15", "--", key.xdotool};
      // Each xdotool run ends before the next one starts, which keeps the keys in order. After a
      // failure the earlier keys have already been sent.
      if (window::runCapturing(command, xEnvironment()).status != 0)
        return ::testing::AssertionFailure() << "xdotool could not type " << key.xdotool;
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult showsSnapshot(const HeadlessRun& reference, const std::string& name,
                                           const std::string& what) override {
    const auto expected = window::readPng(reference.directory + "/" + name + ".png");
    if (!expected) return ::testing::AssertionFailure() << "the headless run has no snapshot " << name;
    // The screen changes some time after the keys are sent, so screenshots are compared until
    // `kPatience` is over instead of once.
    return window::showsSoon(
        *expected, 1, what, Clock::now() + kPatience, [this] { return screenshot(); },
        [this] { return program_->waitFor(milliseconds(0)); }, settings_.scratch,
        [this] { return "; it said: " + standardError(); });
  }

  ::testing::AssertionResult showsConsoleText(int row, int column, const std::string& text) override {
    const auto deadline = Clock::now() + kPatience;
    ::testing::AssertionResult shown = ::testing::AssertionFailure() << "no screenshot could be taken";
    while (Clock::now() < deadline) {
      // Checked on each round, so a program that has ended fails the test at once instead of using
      // up the deadline.
      if (program_->waitFor(milliseconds(0)))
        return ::testing::AssertionFailure() << "zan ended before showing " << text;
      // A screenshot that could not be taken is not an error yet; the next round tries again.
      if (auto shot = screenshot()) {
        // Keeps the latest mismatch, which becomes the reason given when time runs out.
        shown = cellsShow(*shot, row, column, text, kLightGrey);
        if (shown) return shown;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    return ::testing::AssertionFailure()
           << "the window does not show \"" << text << "\": " << shown.message();
  }

  ::testing::AssertionResult leftNoScreen() override {
    const window::Captured found =
        window::runCapturing({xdotool_, "search", "--name", window::kWindowTitle}, xEnvironment());
    // Judged by the printed window ids, not by the status: xdotool also ends with an error when it
    // finds no window.
    return failedIf(!found.output.empty(), "the window is still there");
  }

 private:
  [[nodiscard]] std::vector<std::string> xEnvironment() const {
    return window::xClientEnvironment(server_.display());
  }
  std::optional<window::RgbImage> screenshot() {
    // `png:-` makes the tool write the image to its standard output, from where it is decoded
    // without a file in between.
    const window::Captured shot =
        window::runCapturing({import_, "-window", window_, "png:-"}, xEnvironment());
    if (shot.status != 0) return std::nullopt;
    return window::decodePng(shot.output);
  }

  std::string xdotool_;
  std::string import_;
  window::VirtualDisplay server_;
  // The X window id that screenshots are taken of; empty unless the window was found and took the
  // focus.
  std::string window_;
};

// The program in its terminal mode, inside a session that holds its screen. It starts in the
// constructor, so keys are sent as soon as `type` is called. The waiting checks go through
// `pumpUntil`, which tests the screen again until it matches or `kTimeout` is over.
class TerminalHostRun : public HostRun {
 public:
  explicit TerminalHostRun(const RunSettings& settings)
      : session_(
            {window::windowProgram(), "--terminal"},
            window::environmentWith(merged({"TERM=xterm-256color", "COLORTERM=truecolor",
                                            sanitizerOptions(":detect_leaks=0" + settings.sanitizerOptions)},
                                           settings.environment),
                                    {"DISPLAY", "WAYLAND_DISPLAY"}),
            settings.directory, platform::kTextColumns, platform::kTextRows) {
    if (session_.pid() <= 0) ADD_FAILURE() << "cannot start zan --terminal";
  }

  ::testing::AssertionResult type(const std::vector<Keys>& keys) override {
    for (const Keys& key : keys) session_.send(key.terminal);
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult showsSnapshot(const HeadlessRun& reference, const std::string& name,
                                           const std::string& what) override {
    // The reference is read once, before the wait, so only the live screen changes between
    // comparisons.
    const Snapshot expected = reference.snapshot(name);
    if (session_.pumpUntil([&] { return static_cast<bool>(matches(session_, expected)); }, kTimeout))
      return ::testing::AssertionSuccess();
    // Compares once more, to name the difference that was left when the time ran out.
    return ::testing::AssertionFailure() << what << ": " << matches(session_, expected).message();
  }
  ::testing::AssertionResult showsConsoleText(int row, int column, const std::string& text) override {
    const int length = static_cast<int>(text.size());
    // The session counts rows and columns from 0, the tests from 1: row 5, column 3 is asked for
    // as (4, 2).
    const auto shown = [&] { return session_.text(row - 1, column - 1, length); };
    if (session_.pumpUntil([&] { return shown() == text; }, kTimeout)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "row " << row << " shows \"" << session_.text(row - 1, 0, 80) << "\", not \"" << text << "\"";
  }
  ::testing::AssertionResult awaitTerminationHandlers() override {
    return ::testing::AssertionFailure() << "not looked for in the terminal";
  }
  ::testing::AssertionResult awaitBlockedInPipeWrite() override {
    return ::testing::AssertionFailure() << "not looked for in the terminal";
  }
  [[nodiscard]] pid_t pid() override { return session_.pid(); }
  void signal(int number) override {
    // The pid has to be positive, since `kill` with 0 or -1 reaches whole groups of processes.
    // After the exit the number may belong to another process.
    if (session_.pid() > 0 && !session_.exited()) ::kill(session_.pid(), number);
  }
  std::optional<int> waitForEnd(Clock::duration timeout) override {
    // The cast drops fractions of a millisecond, so a shorter timeout becomes 0.
    const auto status = session_.waitForExit(std::chrono::duration_cast<milliseconds>(timeout));
    if (!status) return std::nullopt;
    // The session gives the raw wait status. An exit code is kept, and a signal becomes 128 plus
    // its number: SIGTERM, 15, gives 143.
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  }
  ::testing::AssertionResult leftNoScreen() override { return ::testing::AssertionSuccess(); }
  // An empty optional tells the caller that there is no separate standard output to check;
  // `standardError` gives the session's output instead.
  [[nodiscard]] std::optional<std::string> standardOutput() const override { return std::nullopt; }
  [[nodiscard]] std::string standardError() const override { return session_.output(); }

 private:
  // The limit of one wait, not of the whole run.
  static constexpr milliseconds kTimeout = std::chrono::seconds(30);
  TerminalSession session_;
};

}  // namespace

std::string name(Host host) {
  switch (host) {
    case Host::Headless:
      return "Headless";
    case Host::Window:
      return "Window";
    case Host::WindowOpenGl:
      return "WindowOpenGl";
    case Host::Terminal:
      return "Terminal";
  }
  // Reached only by a value outside the enumeration. Having no default case lets the compiler warn
  // when a new host is not named here.
  return "Unknown";
}

Keys typed(const std::string& characters) {
  // The same characters serve the script, xdotool and the terminal; false has xdotool type them as
  // text instead of looking up a key name.
  return {characters, characters, false, characters};
}
Keys enter() {
  // One key in three spellings: the script's {Enter}, the X key name Return, and the carriage
  // return a terminal sends.
  return {"{Enter}", "Return", true, "\r"};
}
Keys shift() {
  // A terminal sends nothing for a modifier alone.
  return {"{Shift}", "shift", true, ""};
}
std::vector<Keys> lineAtTheScreen(const std::string& characters) {
  // The script parts are empty, so the line reaches only the window and the terminal. A headless
  // run gets nothing from it and does not wait for it.
  return {{"", characters, false, characters}, {"", "Return", true, "\r"}};
}

std::string script(const std::vector<Keys>& keys) {
  std::string script;
  for (const Keys& key : keys) script += key.script;
  return script;
}

// An empty result means that nothing is missing. zan-headless is needed for every host, the window
// program for all but the headless one, and the X tools only for the two window hosts.
std::string missing(Host host) {
  if (std::getenv("ZAN_HEADLESS") == nullptr) return "ZAN_HEADLESS naming zan-headless";
  if (host == Host::Headless) return "";
  if (window::windowProgram().empty()) return "zan, the window program";
  if (host == Host::Terminal) return "";
  return window::missingPrograms({"Xvfb", "xdotool", "import"});
}

void HostTest::SetUp() {
  // GTEST_SKIP returns from SetUp, so a skipped test makes no directories.
  if (const std::string absent = missing(GetParam()); !absent.empty()) GTEST_SKIP() << "needs " << absent;
  directory_ = scratch_.path();
  ASSERT_FALSE(directory_.empty()) << "no scratch directory";
  // Made in the order listed and one level at a time, so "a" has to come before "a/b". A name
  // listed twice fails, because `create_directory` returns false for a directory that exists.
  for (const std::string& sub : subdirectories_)
    ASSERT_TRUE(std::filesystem::create_directory(dir() / sub)) << "cannot make " << sub;
}

// A null result means that the host did not start; its constructor has then already added the test
// failure that says why.
std::unique_ptr<HostRun> start(Host host, const RunSettings& settings) {
  switch (host) {
    case Host::Headless:
      // Never null, as the program starts only at the first wait; a failed start shows up there.
      return std::make_unique<HeadlessHostRun>(settings);
    case Host::Window:
    case Host::WindowOpenGl: {
      auto run = std::make_unique<WindowHostRun>(settings, host == Host::WindowOpenGl);
      if (!run->ready()) return nullptr;
      return run;
    }
    case Host::Terminal: {
      auto run = std::make_unique<TerminalHostRun>(settings);
      if (run->pid() <= 0) return nullptr;
      return run;
    }
  }
  return nullptr;
}

// Runs to the end before returning, so the snapshots can be compared at once. The result's own
// `scratch` stays empty: `snapshots` belongs to the caller, who has to keep it as long as the
// result is used.
HeadlessRun runReference(const std::string& script, const std::vector<std::string>& environment,
                         const std::string& directory, const std::string& snapshots,
                         const std::string& scratch, const std::vector<std::string>& options) {
  writeFile(scratch + "/keys", script);
  const char* headless = std::getenv("ZAN_HEADLESS");
  HeadlessRun run;
  run.directory = snapshots;
  // The status is still -1 here and both outputs are empty.
  if (headless == nullptr) return run;
  std::vector<std::string> argv = {headless, "--keys", scratch + "/keys", "--out", snapshots};
  // The extra options come after the fixed arguments.
  argv.insert(argv.end(), options.begin(), options.end());
  faults::Program program(faults::Launch{argv,
                                         window::environmentWith(environment),
                                         directory,
                                         scratch + "/headless.out",
                                         scratch + "/headless.err",
                                         {}});
  // A wait that gives no status is reported as -1, the same value as a run that was never started.
  run.status = program.waitFor().value_or(-1);
  // Read after the wait, when a program that has ended can add nothing more.
  run.standardOutput = readFile(scratch + "/headless.out");
  run.standardError = readFile(scratch + "/headless.err");
  return run;
}

}  // namespace zan::testing::hosts
