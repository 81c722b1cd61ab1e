// The hosts the end-to-end tests drive the calculator through, behind one interface: the scripted
// runner, the window (with the renderer zan chooses or with OpenGL) and the terminal, so that a
// check every host must pass is written once, as a table over them.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/headless_run.h"
#include "tests/support/scratch_files.h"

namespace zan::testing::hosts {

using Clock = std::chrono::steady_clock;

/// A host, as a row of a table.
enum class Host { Headless, Window, WindowOpenGl, Terminal };

/// The host's name, fit for a test's name.
std::string name(Host host);

/// Names a parameterised test's instance after its host.
struct HostName {
  std::string operator()(const ::testing::TestParamInfo<Host>& info) const { return name(info.param); }
};

/// A test over a table of hosts: skipped where its host cannot run here, with a scratch directory
/// holding the subdirectories it is made with.
class HostTest : public ::testing::TestWithParam<Host> {
 protected:
  HostTest(std::string_view stem, std::vector<std::string> subdirectories)
      : scratch_(stem), subdirectories_(std::move(subdirectories)) {}
  void SetUp() override;

  [[nodiscard]] std::filesystem::path dir() const { return directory_; }

  ScratchDirectory scratch_;
  std::string directory_;

 private:
  std::vector<std::string> subdirectories_;
};

/// Keys as a person types them, in each host's form: the key script, xdotool's (characters to type,
/// or one key by its X name) and the bytes a terminal sends. An empty `script` is a key typed only
/// where someone sits at the screen, as the key script has no one there.
struct Keys {
  std::string script;
  std::string xdotool;
  bool xKeyName = false;
  std::string terminal;
};
/// Characters typed (UTF-8, which every host takes as such).
Keys typed(const std::string& characters);
/// The Enter key.
Keys enter();
/// A modifier pressed alone: Shift.
Keys shift();
/// Characters typed, and then Enter, only where someone sits at the screen.
std::vector<Keys> lineAtTheScreen(const std::string& characters);

/// How a run is started.
struct RunSettings {
  /// NAME=value entries put into the environment.
  std::vector<std::string> environment;
  /// Its current directory, where its files are saved; it must exist.
  std::string directory;
  /// Where its own files go: standard output and error, the key script, the host's pictures.
  std::string scratch;
  /// Appended to AddressSanitizer's options (":name=value…").
  std::string sanitizerOptions;
  /// For the window with the renderer zan chooses: its software renderer instead, so that leaks are
  /// looked for. Otherwise a window's are not, as the GL driver's leftovers cannot be told from ours.
  bool windowLeakCheck = false;
};

/// One run of the calculator in a host. Interactive hosts start at once and take keys as they are
/// typed; the scripted runner gathers them into its key script and starts at the first call that
/// needs it running (it then takes no more keys), acting on each key only when its program waits
/// for one, as a person would type.
class HostRun {
 public:
  virtual ~HostRun() = default;

  /// Types `keys` (or, for the scripted runner, adds them to its script).
  virtual ::testing::AssertionResult type(const std::vector<Keys>& keys) = 0;

  /// Waits until the screen shows snapshot `name` of `reference` (a run of zan-headless), so that
  /// every key typed before has been acted on. The scripted runner shows it by construction when
  /// given the same keys, so it has nothing to wait for.
  virtual ::testing::AssertionResult showsSnapshot(const HeadlessRun& reference, const std::string& name,
                                                   const std::string& what) = 0;

  /// Waits until row/column (from 1) shows `text` (ASCII) as the console writes it: light grey on
  /// black. Only for interactive hosts.
  virtual ::testing::AssertionResult showsConsoleText(int row, int column, const std::string& text) = 0;

  /// Waits until the program catches the termination signals.
  virtual ::testing::AssertionResult awaitTerminationHandlers() = 0;
  /// Waits until the program is blocked writing to a pipe or FIFO (a printer that takes nothing).
  virtual ::testing::AssertionResult awaitBlockedInPipeWrite() = 0;

  /// The program's process id; -1 before it runs or when it could not start.
  [[nodiscard]] virtual pid_t pid() = 0;
  /// Sends it signal `number`.
  virtual void signal(int number) = 0;
  /// Waits up to `timeout` for its end: its exit status, 128 + a signal's number, or nothing.
  virtual std::optional<int> waitForEnd(Clock::duration timeout) = 0;
  /// Once it has ended: whether it left nothing behind on the screen's side (the window is gone).
  virtual ::testing::AssertionResult leftNoScreen() = 0;

  /// Its standard output where it is not the screen (nothing for the terminal, which shows it).
  [[nodiscard]] virtual std::optional<std::string> standardOutput() const = 0;
  /// Its standard error; for the terminal, all it wrote to the terminal, where both go.
  [[nodiscard]] virtual std::string standardError() const = 0;
};

/// Starts `host` with `settings` (see `missing` first); nothing, with a failure added, when it
/// could not start. The windows get an X server of their own for the run.
std::unique_ptr<HostRun> start(Host host, const RunSettings& settings);

/// Why `host` cannot run here or be held to zan-headless's runs (a program or tool missing), or empty.
std::string missing(Host host);

/// Runs zan-headless on `script` in `directory` with `environment` and the options `options`,
/// snapshots into `snapshots`; standard output and error into `scratch`/headless.out and .err; its
/// status is -1 when it hung.
HeadlessRun runReference(const std::string& script, const std::vector<std::string>& environment,
                         const std::string& directory, const std::string& snapshots,
                         const std::string& scratch, const std::vector<std::string>& options = {});

/// The key script of `keys`.
std::string script(const std::vector<Keys>& keys);

}  // namespace zan::testing::hosts
