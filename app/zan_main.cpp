// zan: the calculator in its window.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "calculator/program.h"
#include "platform/posix/posix_file_layer.h"
#include "platform/posix/process.h"
#include "platform/posix/termination.h"
#include "platform/sdl/sdl_host.h"

namespace {

constexpr const char* kUsage =
    "Usage: zan [OPTION]...\n"
    "The ZAN tank calculator: type an opponent empire's name and six figures, and it tells how many\n"
    "tanks an attack needs; print the report, save it, visit the command interpreter, start again.\n"
    "\n"
    "  -f, --fullscreen    start in full screen (Alt+Enter switches back and forth)\n"
    "  -s, --scale=N       open the window at N times 640 x 480 (default: the largest that fits);\n"
    "      --scale=fill    fill the window instead of the largest whole scale, without blur\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Reports are saved as NAME.ZAN in the current directory. COMSPEC names the command interpreter\n"
    "(else /COMMAND.COM where it exists, $SHELL, /bin/sh); ZAN_PRINTER names the printer: a file or\n"
    "device the report is appended to, or |command to pipe it to (default |lp).\n"
    "\n"
    "Exit status: 0 after Q, a closed window or a termination signal; 1 after a run-time error or\n"
    "when no window can be opened; 2 for a wrong option; 130 after Ctrl+Break.\n";

constexpr int kLargestScale = 16;

// The command line; nothing when the program is to end at once with `status`.
struct CommandLine {
  zan::platform::WindowOptions window;
  std::optional<int> exitStatus;
};

[[nodiscard]] int usageError() {
  std::fputs(kUsage, stderr);
  return 2;
}

CommandLine parse(int argc, char** argv) {
  static const option kOptions[] = {{"fullscreen", no_argument, nullptr, 'f'},
                                    {"scale", required_argument, nullptr, 's'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  CommandLine line;
  for (;;) {
    const int found = ::getopt_long(argc, argv, "fs:hV", kOptions, nullptr);
    if (found == -1) break;
    switch (found) {
      case 'f':
        line.window.fullScreen = true;
        break;
      case 's': {
        const std::string_view value = optarg;
        char* end = nullptr;
        const long scale = std::strtol(optarg, &end, 10);
        if (value == "fill") {
          line.window.fill = true;
        } else if (!value.empty() && *end == '\0' && scale >= 1 && scale <= kLargestScale) {
          line.window.scale = static_cast<int>(scale);
        } else {
          std::fprintf(stderr, "zan: invalid scale '%s' (a whole number from 1 to %d, or fill)\n", optarg,
                       kLargestScale);
          line.exitStatus = usageError();
          return line;
        }
        break;
      }
      case 'h':
        std::fputs(kUsage, stdout);
        line.exitStatus = 0;
        return line;
      case 'V':
        std::puts("zan " ZAN_VERSION);
        line.exitStatus = 0;
        return line;
      default:  // getopt_long has named the option in one line
        line.exitStatus = usageError();
        return line;
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "zan: unexpected argument '%s'\n", argv[optind]);
    line.exitStatus = usageError();
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = parse(argc, argv);
  if (line.exitStatus) return *line.exitStatus;
  zan::platform::ignoreWriteSignals();
  // Before the window: a hang-up or termination request from the start on ends the program in order.
  const zan::platform::TerminationRequests termination;
  try {
    zan::platform::SdlHost host(&termination, line.window);
    // A printer that takes its time waits in the window's own wait: it repaints, and a close ends it.
    auto files = zan::platform::PosixFileLayer::fromEnvironment(&host);
    return zan::calculator::runCalculator(host, files);
  } catch (const zan::platform::WindowUnavailable& failure) {
    std::fprintf(stderr, "zan: cannot open the window (%s)\n", failure.what());
    return 1;
  }
}
