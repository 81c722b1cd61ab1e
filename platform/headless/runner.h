// The command line of zan-headless: its options and the loading of the key script.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"

namespace zan::platform {

struct RunnerOptions {
  /// The key script's path; "-" for standard input.
  std::string keysPath = "-";
  /// Where snapshots are written.
  std::string outputDirectory = ".";
};

/// Reads `--keys FILE` and `--out DIR`; says what is wrong on standard error and returns false.
bool parseRunnerArguments(int argc, char** argv, RunnerOptions& options);

/// Reads and parses the key script and makes the output directory; reports a failure on standard
/// error (with the position of a fault in the script) and returns nothing.
std::optional<std::vector<ScriptStep>> loadKeyScript(const RunnerOptions& options);

}  // namespace zan::platform
