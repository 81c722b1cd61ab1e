// zan: the calculator in a window, or in the terminal where no window can be opened.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "calculator/program.h"
#include "platform/posix/posix_file_layer.h"
#include "platform/posix/process.h"
#include "platform/posix/termination.h"
#include "platform/program_notices.h"
#include "platform/sdl/sdl_host.h"
#include "platform/term/cell_classifier.h"
#include "platform/term/terminal_host.h"

namespace {

constexpr const char* kUsage =
    "Usage: zan [OPTION]...\n"
    "The ZAN tank calculator: type an opponent empire's name and six figures, and it\n"
    "tells how many tanks an attack needs; print the report, save it, visit the\n"
    "command interpreter, start again.\n"
    "\n"
    "The calculator opens a window where a display can be opened, and otherwise runs\n"
    "in the terminal it was started from.\n"
    "\n"
    "  -f, --fullscreen    start in full screen (Alt+Enter switches back and forth)\n"
    "  -s, --scale=N       open the window at N times 640 x 480 (default: the\n"
    "                      largest that fits)\n"
    "      --scale=fill    fill the window instead of the largest whole scale,\n"
    "                      without blur\n"
    "  -t, --terminal      run in the terminal even where a window could be opened\n"
    "  -w, --window        run in a window only, never in the terminal\n"
    "  -g, --graphics=MODE how the terminal shows the screen: auto (the default:\n"
    "                      what the terminal answers it can do), kitty, sixel, cells\n"
    "                      (characters and block shapes in colour), text (characters\n"
    "                      only) or lines (each screen's text as lines, no escape\n"
    "                      sequences: for dumb terminals and screen readers)\n"
    "      --cells=SHAPES  the block shapes of cells: quadrants (the default, every\n"
    "                      font has them), sextants (where the terminal draws them\n"
    "                      itself: the default there) or halves\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Reports are saved as NAME.ZAN in the current directory. COMSPEC names the\n"
    "command interpreter (else /COMMAND.COM where it exists, $SHELL, /bin/sh);\n"
    "ZAN_PRINTER names the printer: a file or device the report is appended to, or\n"
    "|command to pipe it to (default |lp).\n"
    "\n"
    "Exit status: 0 after Q, a closed window or a termination signal; 1 after a\n"
    "run-time error or when neither a window nor the terminal can be used; 2 for a\n"
    "wrong option; 130 after Ctrl+Break.\n";

constexpr int kLargestScale = 16;
// The option with no short form.
constexpr int kCellsOption = 0x100;

// The command line; nothing when the program is to end at once with `status`.
enum class Screen { WindowElseTerminal, Window, Terminal };

// Filled by parse and read by main. Once exitStatus is set, the other fields hold only what was
// read up to that point and are not used.
struct CommandLine {
  zan::platform::sdl::WindowOptions window;
  zan::platform::term::TerminalOptions terminal;
  Screen screen = Screen::WindowElseTerminal;
  // Tested for presence, not value: help and version set it to 0, which still ends the program.
  std::optional<int> exitStatus;
};

// Callers print their own line about what was wrong first. The 2 returned here becomes the exit
// status.
[[nodiscard]] int usageError() {
  zan::platform::pointToHelp("zan");
  return 2;
}

// The value `name` stands for among `choices`; else nothing, and a line that lists the names.
template <typename Value, size_t N>
std::optional<Value> choiceNamed(const std::pair<std::string_view, Value> (&choices)[N],
                                 std::string_view name, const char* what) {
  // The match is exact and case counts. The array is taken by reference so that N, needed for the
  // list of names below, is deduced from it.
  for (const auto& [choice, value] : choices) {
    if (choice == name) return value;
  }
  std::string names;
  for (size_t i = 0; i < N; ++i) {
    // Puts " or " before the last name and a comma before the others. With three names, i = 1 adds
    // ", " and i = 2 adds " or ", giving "sextants, quadrants or halves".
    if (i > 0) names += i + 1 == N ? " or " : ", ";
    names += choices[i].first;
  }
  // A string_view need not end in a null character, so its length goes along as the precision.
  std::fprintf(stderr, "zan: invalid %s '%.*s' (%s)\n", what, static_cast<int>(name.size()), name.data(),
               names.c_str());
  return std::nullopt;
}

// Options are applied in order and a later one overwrites an earlier one: "-t -w" asks for a
// window. The first error, help or version option returns at once, so in "-h --scale=99" the scale
// is never looked at.
CommandLine parse(int argc, char** argv) {
  // A null flag pointer makes getopt_long return the last member, so a long option and its letter
  // share one case below. The entry of nulls ends the table and must stay last.
  static const option kOptions[] = {{"fullscreen", no_argument, nullptr, 'f'},
                                    {"scale", required_argument, nullptr, 's'},
                                    {"terminal", no_argument, nullptr, 't'},
                                    {"window", no_argument, nullptr, 'w'},
                                    {"graphics", required_argument, nullptr, 'g'},
                                    {"cells", required_argument, nullptr, kCellsOption},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  CommandLine line;
  for (;;) {
    // The colons after s and g mark the options that take a value. A missing value comes back as
    // '?' and goes to the default case, so optarg is set wherever it is read below.
    const int found = ::getopt_long(argc, argv, "fs:twg:hV", kOptions, nullptr);
    if (found == -1) break;
    switch (found) {
      case 'f':
        line.window.fullScreen = true;
        break;
      case 's': {
        const std::string_view value = optarg;
        char* end = nullptr;
        // Parsing stops at the first character that is no part of a number, so "4x" leaves end at
        // 'x' and is refused. A number too large for long comes back as the limit of long and
        // fails the range test, which therefore has to come before the cast to int.
        const long scale = std::strtol(optarg, &end, 10);
        // Sets its own field and leaves scale alone, so "-s 2 --scale=fill" hands both on to the
        // window.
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
      case 't':
        line.screen = Screen::Terminal;
        break;
      case 'w':
        line.screen = Screen::Window;
        break;
      case 'g': {
        using zan::platform::term::Graphics;
        static constexpr std::pair<std::string_view, Graphics> kModes[] = {
            {"auto", Graphics::Auto},   {"kitty", Graphics::Kitty}, {"sixel", Graphics::Sixel},
            {"cells", Graphics::Cells}, {"text", Graphics::Text},   {"lines", Graphics::Lines}};
        const auto mode = choiceNamed(kModes, optarg, "graphics mode");
        if (!mode) {
          line.exitStatus = usageError();
          return line;
        }
        line.terminal.graphics = *mode;
        break;
      }
      // This value is 256, beyond any single character, so it cannot be mistaken for an option
      // letter.
      case kCellsOption: {
        using zan::platform::term::BlockShapes;
        static constexpr std::pair<std::string_view, BlockShapes> kShapes[] = {
            {"sextants", BlockShapes::Sextants},
            {"quadrants", BlockShapes::Quadrants},
            {"halves", BlockShapes::UpperLowerHalves}};
        const auto shapes = choiceNamed(kShapes, optarg, "cell shapes");
        if (!shapes) {
          line.exitStatus = usageError();
          return line;
        }
        line.terminal.cells = *shapes;
        break;
      }
      case 'h':
        std::fputs(kUsage, stdout);
        line.exitStatus = 0;
        return line;
      case 'V':
        zan::platform::printVersion("zan", ZAN_VERSION);
        line.exitStatus = 0;
        return line;
      default:  // getopt_long has named the option in one line
        line.exitStatus = usageError();
        return line;
    }
  }
  // When the loop ends, optind is the index of the first argument that is not an option. The
  // program takes none, so the first one is named and the rest are not listed.
  if (optind < argc) {
    std::fprintf(stderr, "zan: unexpected argument '%s'\n", argv[optind]);
    line.exitStatus = usageError();
  }
  return line;
}

// Runs the calculator in the terminal; nothing when there is none.
int runInTerminal(const zan::platform::posix::TerminationRequests& termination, const CommandLine& line) {
  // Leaving this block destroys whatever was built in it before the handler runs, so the message
  // is written after the host has gone.
  try {
    zan::platform::term::TerminalHost host(&termination, line.terminal);
    // The same host serves as the screen and as the wait the file layer is given. It is declared
    // before files and so outlives it, which keeps this pointer valid.
    zan::platform::term::TerminalHost* waits = &host;
    auto files = zan::platform::posix::PosixFileLayer::fromEnvironment(waits);
    return zan::calculator::runCalculator(host, files);
  } catch (const zan::platform::term::TerminalUnavailable& failure) {
    std::fprintf(stderr, "zan: cannot run in the terminal (%s)\n", failure.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = parse(argc, argv);
  // Nothing has been opened yet, so help, version and usage errors end here without touching a
  // display or the terminal.
  if (line.exitStatus) return *line.exitStatus;
  zan::platform::posix::ignoreWriteSignals();
  // Before the screen: a hang-up or termination request from the start on ends the program in order.
  const zan::platform::posix::TerminationRequests termination;
  // With --terminal no window is tried at all, and a terminal that cannot be used ends in status 1
  // with no second choice.
  if (line.screen == Screen::Terminal) return runInTerminal(termination, line);
  // Empty until emplace succeeds. This lets the constructor run inside the try block while the
  // host lives on to the end of main. Declared after termination, it is destroyed first, so the
  // pointer it was given stays valid.
  std::optional<zan::platform::sdl::SdlHost> window;
  try {
    window.emplace(&termination, line.window);
  } catch (const zan::platform::sdl::WindowUnavailable& failure) {
    // The terminal steps in only when neither -w nor -t was the choice and both input and output
    // are terminals. With "zan | cat" and no display, output is a pipe, so the error below is
    // printed and the status is 1.
    if (line.screen == Screen::WindowElseTerminal && ::isatty(STDIN_FILENO) == 1 &&
        ::isatty(STDOUT_FILENO) == 1) {
      return runInTerminal(termination, line);
    }
    // The hint about the terminal is left out after --window, where the user has ruled the
    // terminal out.
    std::fprintf(stderr, "zan: cannot open the window (%s)%s\n", failure.what(),
                 line.screen == Screen::Window ? "" : "; in a terminal, zan runs there (zan --terminal)");
    return 1;
  }
  // A printer that takes its time waits in the window's own wait: it repaints, and a close ends it.
  auto files = zan::platform::posix::PosixFileLayer::fromEnvironment(&*window);
  // files was declared after window and is destroyed before it, so the host it points to is there
  // for as long as files is.
  return zan::calculator::runCalculator(*window, files);
}
