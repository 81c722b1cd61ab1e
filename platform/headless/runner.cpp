// Options and key script loading for zan-headless.
#include "platform/headless/runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace zan::platform {

namespace {

constexpr int kCannotHold = -1;

// Appends everything `fd` holds to `bytes`: 0, the read's errno, or kCannotHold when memory runs out.
int readAll(int fd, std::string& bytes) {
  try {
    // A file's own size up front, so a large script costs its size once and no more.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
      bytes.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count == 0) return 0;
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return errno;
      bytes.append(buffer, static_cast<size_t>(count));
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  bytes = std::string();
  return kCannotHold;
}

}  // namespace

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

std::optional<KeyScript> loadKeyScript(const RunnerOptions& options) {
  const std::string keysPath = printableBytes(options.keysPath);
  const bool standardInput = options.keysPath == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(options.keysPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "zan-headless: cannot read %s: %s\n", keysPath.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  std::string script;
  const int readError = readAll(fd, script);
  if (!standardInput) ::close(fd);
  if (readError == kCannotHold) {
    std::fprintf(stderr, "zan-headless: cannot read %s: the key script is too large to hold in memory\n",
                 keysPath.c_str());
    return std::nullopt;
  }
  if (readError != 0) {
    std::fprintf(stderr, "zan-headless: cannot read %s: %s\n", keysPath.c_str(), std::strerror(readError));
    return std::nullopt;
  }
  auto checked = KeyScript::check(std::move(script));
  if (const auto* error = std::get_if<ScriptError>(&checked)) {
    std::fprintf(stderr, "zan-headless: key script line %d, column %d: %s\n", error->line, error->column,
                 error->message.c_str());
    return std::nullopt;
  }
  if (::mkdir(options.outputDirectory.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "zan-headless: cannot make %s: %s\n",
                 printableBytes(options.outputDirectory).c_str(), std::strerror(errno));
    return std::nullopt;
  }
  return std::get<KeyScript>(std::move(checked));
}

}  // namespace zan::platform
