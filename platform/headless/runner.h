// The command line of zan-headless: its options and the loading of the key script.
#pragma once

#include <optional>
#include <string>

#include "platform/headless/headless_host.h"
#include "platform/headless/key_script.h"

namespace zan::platform::headless {

struct RunnerOptions {
  /// The key script's path; "-" for standard input.
  std::string keysPath = "-";
  /// Where snapshots are written.
  std::string outputDirectory = ".";
  /// How the menu's D runs the interpreter.
  InterpreterVisit interpreter = InterpreterVisit::Detached;
};

/// What the command line asks for.
enum class RunnerCommand {
  Run,       ///< run the key script
  Exit,      ///< --help or --version was answered on standard output: exit with 0
  BadUsage,  ///< something is wrong; it was said on standard error, with where --help tells more: exit with 2
};

/// Reads `--keys FILE` (or -k), `--out DIR` (or -o), `--interpreter detached|screen`, `--help` and
/// `--version` in the usual GNU forms.
RunnerCommand parseRunnerArguments(int argc, char** argv, RunnerOptions& options);

/// Reads and checks the whole key script and makes the output directory; reports a failure on
/// standard error (the system's reason for a file that cannot be read, the position of a fault in
/// the script, a script too large to hold in memory) and returns nothing.
std::optional<KeyScript> loadKeyScript(const RunnerOptions& options);

}  // namespace zan::platform::headless
