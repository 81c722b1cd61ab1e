// Options and key script loading for zan-headless.
#include "platform/headless/runner.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "platform/posix/owned_fd.h"
#include "platform/program_notices.h"

namespace zan::platform::headless {

namespace {

// Turns the command line into RunnerOptions, and those options into a checked KeyScript.
// parseRunnerArguments fills the options and says whether to go on; loadKeyScript then reads the
// script through readAll, has KeyScript::check judge it and only after that makes the output
// directory. Failures are reported on standard error where they are found, so the caller gets just
// a RunnerCommand or an empty optional. readAll returns a code instead, and kCannotHold is
// negative so that it cannot be mistaken for an errno value or for the 0 of success.
constexpr int kCannotHold = -1;

// Appends everything `fd` holds to `bytes`: 0, the read's errno, or kCannotHold when memory runs out.
int readAll(int fd, std::string& bytes) {
  try {
    // A file's own size up front, so a large script costs its size once and no more.
    struct stat status {};
    // The size is only a hint: the loop still reads to the end, so with a pipe, a failed fstat or
    // a growing file the string simply grows as it is filled.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
      bytes.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count == 0) return 0;
      // A signal that interrupts the read before any data arrives is no failure, so this test must
      // come before the one that returns errno.
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return errno;
      bytes.append(buffer, static_cast<size_t>(count));
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Reached only when memory ran out. A fresh string gives the storage back, which clear() would
  // not do, leaving room to report the failure.
  bytes = std::string();
  return kCannotHold;
}

}  // namespace

namespace {

// The defaults named here repeat the initialisers of RunnerOptions, so the two must change
// together.
constexpr const char* kUsage =
    "Usage: zan-headless [--keys FILE] [--out DIR] [--interpreter=detached|screen]\n"
    "Runs the ZAN tank calculator without a window, typing the keys of a key\n"
    "script, and writes snapshots of the screen.\n"
    "\n"
    "  -k, --keys=FILE   the key script (default -, standard input)\n"
    "  -o, --out=DIR     where snapshots go, made if missing (default ., the\n"
    "                    current directory)\n"
    "      --interpreter=detached\n"
    "                    (the default) D runs the interpreter with no input: it\n"
    "                    sees the end of its input at once, and the\n"
    "                    keys typed meanwhile wait for the calculator, which takes\n"
    "                    them once the interpreter has ended\n"
    "      --interpreter=screen\n"
    "                    D runs the interpreter on the screen, as the window does:\n"
    "                    the keys typed go to it, one each time it has been quiet\n"
    "                    (written nothing, not even an echo) for 0.2 s and waits to\n"
    "                    read, and a {snap NAME} waits for the same; once it exits,\n"
    "                    the keys go to the calculator again\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "The key script is UTF-8 text; each character is one keystroke (a line break in\n"
    "it is not a key: type {Enter}). Named keys stand in braces:\n"
    "  {Enter} {Esc} {Backspace} {Tab} {Shift+Tab} {Del} {Ins} {Home} {End} {Left}\n"
    "  {Right} {Up} {Down} {PgUp} {PgDn} {Ctrl+Left} {Ctrl+Right} {Ctrl+Home}\n"
    "  {Ctrl+End} {Ctrl+PgUp} {Ctrl+PgDn} {F1} .. {F12} {Ctrl+A} .. {Ctrl+Z}\n"
    "  {Alt+A} .. {Alt+Z} {Alt+0} .. {Alt+9} {Ctrl+Break}\n"
    "  {Shift} {Ctrl} {Alt}   a modifier pressed alone (a press that types nothing)\n"
    "  {{                     a plain {\n"
    "  {snap NAME}            write DIR/NAME.png (the 640 x 480 screen, a 16-colour\n"
    "                         PNG) and DIR/NAME.txt (the 80 x 30 text grid, UTF-8)\n"
    "Each key is typed when the calculator next waits for one. After the run,\n"
    "DIR/final.png and DIR/final.txt show the last screen.\n"
    "Example: x{snap intro}Northland{Enter}\n"
    "\n"
    "Exit status: 0 after Q or a normal end; 1 after a run-time error (its report on\n"
    "standard output); 2 for a wrong option or a key script that cannot be read or\n"
    "is refused (before anything runs); 3 when the key script ran out while the\n"
    "calculator waited for a key (or, with --interpreter=screen, while the\n"
    "interpreter ran); 130 after {Ctrl+Break}.\n";

}  // namespace

// Options take effect in the order they are met: a repeated one overwrites the earlier value,
// --help or --version ends the scan at once, and values stored before a BadUsage stay in the
// options.
RunnerCommand parseRunnerArguments(int argc, char** argv, RunnerOptions& options) {
  // The letter i is absent from the short option string below, so --interpreter has no one-letter
  // form. The row of zeros ends the table.
  static const option kOptions[] = {
      {"keys", required_argument, nullptr, 'k'},        {"out", required_argument, nullptr, 'o'},
      {"interpreter", required_argument, nullptr, 'i'}, {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},           {nullptr, 0, nullptr, 0}};
  // getopt_long keeps its place in this global; setting it starts the scan just after the program
  // name, whatever was parsed before.
  optind = 1;
  for (;;) {
    const int found = ::getopt_long(argc, argv, "k:o:hV", kOptions, nullptr);
    if (found == -1) break;
    switch (found) {
      case 'k':
        options.keysPath = optarg;
        break;
      case 'o':
        options.outputDirectory = optarg;
        break;
      case 'i':
        // Compared by content and exact case, so Screen or an empty value ends in the error
        // branch.
        if (std::string_view(optarg) == "detached") {
          options.interpreter = InterpreterVisit::Detached;
        } else if (std::string_view(optarg) == "screen") {
          options.interpreter = InterpreterVisit::Screen;
        } else {
          std::fprintf(stderr, "zan-headless: --interpreter takes detached or screen, not '%s'\n",
                       printableBytes(optarg).c_str());
          pointToHelp("zan-headless");
          return RunnerCommand::BadUsage;
        }
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        return RunnerCommand::Exit;
      case 'V':
        printVersion("zan-headless", ZAN_VERSION);
        return RunnerCommand::Exit;
      default:  // getopt_long has named the option in one line
        pointToHelp("zan-headless");
        return RunnerCommand::BadUsage;
    }
  }
  // optind is now the index of the first argument that is no option. For zan-headless -o shots
  // extra, argc is 4 and optind 3, so extra is refused.
  if (optind < argc) {
    std::fprintf(stderr, "zan-headless: unexpected argument '%s'\n", printableBytes(argv[optind]).c_str());
    pointToHelp("zan-headless");
    return RunnerCommand::BadUsage;
  }
  return RunnerCommand::Run;
}

std::optional<KeyScript> loadKeyScript(const RunnerOptions& options) {
  // Built before the open, so that its own work cannot change errno between a failed open and the
  // message about it.
  const std::string keysPath = printableBytes(options.keysPath);
  const bool standardInput = options.keysPath == "-";
  // A file of our own is closed with its owner; standard input is not ours to close.
  const posix::OwnedFd file(standardInput ? -1 : ::open(options.keysPath.c_str(), O_RDONLY | O_CLOEXEC));
  // This only borrows the descriptor; the owner above lives to the end of the function, past the
  // last read.
  const int fd = standardInput ? STDIN_FILENO : file.get();
  if (fd < 0) {
    std::fprintf(stderr, "zan-headless: cannot read %s: %s\n", keysPath.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  std::string script;
  const int readError = readAll(fd, script);
  // Tested before the general case because kCannotHold is no errno value and strerror has no
  // reason to give for it.
  if (readError == kCannotHold) {
    std::fprintf(stderr, "zan-headless: cannot read %s: the key script is too large to hold in memory\n",
                 keysPath.c_str());
    return std::nullopt;
  }
  if (readError != 0) {
    std::fprintf(stderr, "zan-headless: cannot read %s: %s\n", keysPath.c_str(), std::strerror(readError));
    return std::nullopt;
  }
  // The text is moved into the check, so script must not be used after this.
  auto checked = KeyScript::check(std::move(script));
  if (const auto* error = std::get_if<ScriptError>(&checked)) {
    std::fprintf(stderr, "zan-headless: key script line %d, column %d: %s\n", error->line, error->column,
                 error->message.c_str());
    return std::nullopt;
  }
  // Made last, so a script that cannot be read or is refused leaves no new directory behind. mkdir
  // makes one level only: for a/b, a must already exist.
  if (::mkdir(options.outputDirectory.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "zan-headless: cannot make %s: %s\n",
                 printableBytes(options.outputDirectory).c_str(), std::strerror(errno));
    return std::nullopt;
  }
  return std::get<KeyScript>(std::move(checked));
}

}  // namespace zan::platform::headless
