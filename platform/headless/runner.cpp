// Options and key script loading for zan-headless.
#include "platform/headless/runner.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>

namespace zan::platform {

bool parseRunnerArguments(int argc, char** argv, RunnerOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if ((argument == "--keys" || argument == "--out") && i + 1 < argc) {
      (argument == "--keys" ? options.keysPath : options.outputDirectory) = argv[++i];
    } else {
      std::fprintf(stderr, "usage: zan-headless [--keys FILE] [--out DIR]\n");
      return false;
    }
  }
  return true;
}

std::optional<std::vector<ScriptStep>> loadKeyScript(const RunnerOptions& options) {
  FILE* file = options.keysPath == "-" ? stdin : std::fopen(options.keysPath.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "zan-headless: cannot read %s: %s\n", options.keysPath.c_str(),
                 std::strerror(errno));
    return std::nullopt;
  }
  std::string script;
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) script.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) {
    std::fprintf(stderr, "zan-headless: cannot read %s\n", options.keysPath.c_str());
    return std::nullopt;
  }
  auto parsed = parseKeyScript(script);
  if (const auto* error = std::get_if<ScriptError>(&parsed)) {
    std::fprintf(stderr, "zan-headless: key script line %d, column %d: %s\n", error->line, error->column,
                 error->message.c_str());
    return std::nullopt;
  }
  if (::mkdir(options.outputDirectory.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "zan-headless: cannot make %s: %s\n", options.outputDirectory.c_str(),
                 std::strerror(errno));
    return std::nullopt;
  }
  return std::get<std::vector<ScriptStep>>(std::move(parsed));
}

}  // namespace zan::platform
