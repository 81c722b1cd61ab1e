// Support for the real-window tests: child processes, a private X server, screenshots and PNG
// images as RGB pixels.
#include "tests/e2e/window_support.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

// Programs are started with posix_spawn in two ways: ChildProcess leaves one running and polls for
// its end, while runCapturing blocks until a short command is done and returns its standard
// output. VirtualDisplay keeps an X server as such a child, and its display name goes through
// xClientEnvironment to the xdotool calls in findWindow and focusWindow. Screenshots pass through
// decodePng into packed RGB, which showsSoon compares again and again until it matches, the
// program ends or the deadline passes. A display has to exist before a window is looked for, and
// the window's id before it is focused or captured.
extern char** environ;

namespace zan::testing::window {

namespace {

// The result borrows the strings' memory, so `strings` must outlive it unchanged. The null pointer
// at the end is how posix_spawn finds the end of argv and of the environment.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

// Whether the lock file of display `number` names a process that still runs.
bool serverAlive(int number) {
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  long pid = 0;
  if (!(lock >> pid) || pid <= 0) return false;
  // Signal 0 delivers nothing and only asks whether the process exists. EPERM means that it does
  // but belongs to another user, so the display is taken all the same.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// One line read from `fd` within `timeout`; empty at the end of the input or on timeout.
std::string readLine(int fd, Clock::duration timeout) {
  std::string line;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    // Waits at least 1 ms, since a remainder under a millisecond rounds down to 0 and poll would
    // then return at once. A timeout or an interrupted poll goes back to the deadline check.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (poll(&waiting, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
    char c = 0;
    // One byte at a time, so that nothing after the line feed is taken from `fd`. If the writer
    // closes before a line feed, the part already read is dropped.
    if (read(fd, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    // An empty entry in PATH means the current directory: "/usr/bin::/bin" is tried as /usr/bin,
    // then ".", then /bin.
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Gives the names as one list for a message, "xclip, import" for two of them, and an empty string
// when findProgram finds them all.
std::string missingPrograms(const std::vector<std::string>& names) {
  std::string missing;
  for (const std::string& name : names) {
    if (!findProgram(name)) missing += (missing.empty() ? "" : ", ") + name;
  }
  return missing;
}

// Copies this process's environment without the names in `removed` or `overrides`, then appends
// the overrides. Dropping the old entry first matters: with two entries of one name, which of them
// the child sees would depend on how it searches.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides,
                                         const std::vector<std::string>& removed) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Whole names are compared, so removing WAYLAND_DISPLAY leaves DISPLAY alone.
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& gone : removed) replaced = replaced || gone == name;
    for (const std::string& override : overrides)
      replaced = replaced || override.substr(0, override.find('=')) == name;
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), overrides.begin(), overrides.end());
  return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const std::string& outputPath, const std::string& errorPath, int descriptor3,
                           const std::string& workingDirectory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added, so with a working directory
  // given, relative output paths are resolved against it.
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.empty() ? "/dev/null" : outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.empty() ? "/dev/null" : errorPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (descriptor3 >= 0) posix_spawn_file_actions_adddup2(&actions, descriptor3, 3);
  std::vector<char*> args = pointers(argv);
  std::vector<char*> env = pointers(environment);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] has to be a path, such as findProgram returns.
  // pid_ is set only on success; callers check for a pid above 0.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

// Asks the child to end, gives it five seconds, then kills it. The last waitpid blocks, but
// SIGKILL cannot be ignored, and it reaps the child so that no zombie stays behind.
ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || status()) return;
  kill(pid_, SIGTERM);
  if (waitFor(std::chrono::seconds(5))) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// A child can be reaped only once, so its status is kept and later calls return the kept one.
// Without WNOHANG this would block while the child runs. An end by a signal is given as a shell
// does, 128 plus its number: SIGTERM, 15, gives 143.
std::optional<int> ChildProcess::status() {
  if (pid_ <= 0 || status_) return status_;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

std::optional<int> ChildProcess::waitFor(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asked once more, so that an end during the last sleep still counts. Empty means that the child
  // was not seen to end in time.
  return status();
}

void ChildProcess::signal(int number) {
  // status() comes first because a child that has been reaped no longer owns its pid, and the
  // system may have given the number to another process.
  if (pid_ > 0 && !status()) kill(pid_, number);
}

// Has no timeout: it returns once the output is closed and the command has ended. Standard error
// is discarded, and output is kept byte for byte, so a PNG passes through whole.
Captured runCapturing(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return {};  // only the duplicate on 1 reaches the child
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::vector<char*> args;
  for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& s : environment) env.push_back(const_cast<char*>(s.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the writing end must be closed before reading, or read would never report
  // the end of the output.
  close(ends[1]);
  Captured result;
  char buffer[65536];
  ssize_t got = 0;
  // Read to the end before waitpid: a command with more output than the pipe holds would otherwise
  // block on writing while the parent waited for it to end.
  while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  if (spawned != 0) return {};
  int raw = 0;
  waitpid(pid, &raw, 0);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return result;
}

// ZAN_WINDOW_PROGRAM wins and is returned without a check that it can be run. Otherwise a program
// named zan is sought beside the headless one, and an empty result tells the tests to skip.
std::string windowProgram() {
  if (const char* named = std::getenv("ZAN_WINDOW_PROGRAM")) return named;
  const char* headless = std::getenv("ZAN_HEADLESS");
  if (headless == nullptr) return {};
  const std::string path = headless;
  // For "build/zan-headless" this gives "build/zan". Without a slash rfind returns npos, which
  // plus 1 wraps to 0, leaving just "zan" in the current directory.
  const std::string sibling = path.substr(0, path.rfind('/') + 1) + "zan";
  return access(sibling.c_str(), X_OK) == 0 ? sibling : std::string();
}

// WAYLAND_DISPLAY is taken out so that a client cannot turn to the desktop's Wayland session
// instead of `display`.
std::vector<std::string> xClientEnvironment(const std::string& display) {
  return environmentWith({"DISPLAY=" + display}, {"WAYLAND_DISPLAY"});
}

std::string findWindow(const std::string& xdotool, const std::string& display, Clock::duration timeout,
                       const std::function<bool()>& running, const std::string& title) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && running()) {
    const Captured found =
        runCapturing({xdotool, "search", "--onlyvisible", "--name", title}, xClientEnvironment(display));
    // xdotool prints one id per line; when several windows match, the first is taken.
    if (found.status == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// Repeats the request until the X server reports the focus on `window`, since one request may come
// too early to take effect. The ids are compared as text, so `window` must be written as xdotool
// prints it, as findWindow returns it.
bool focusWindow(const std::string& xdotool, const std::string& display, const std::string& window,
                 Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    runCapturing({xdotool, "windowfocus", window}, xClientEnvironment(display));
    const Captured focused = runCapturing({xdotool, "getwindowfocus"}, xClientEnvironment(display));
    if (focused.output.substr(0, focused.output.find('\n')) == window) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

VirtualDisplay::VirtualDisplay(const std::string& xvfb, int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Takes the first number on which a server starts. serverAlive only spares useless attempts: if
  // another server takes the number after the check, this one fails to start and the loop goes on.
  // display_ stays empty when no number works.
  for (int number = 40; number <= 79 && display_.empty(); ++number) {
    if (serverAlive(number)) continue;
    const std::string name = ":" + std::to_string(number);
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0) return;
    // The server writes its display number on descriptor 3 once it accepts clients; it cleans up
    // a stale lock file of a server that is gone by itself.
    auto server = std::make_unique<ChildProcess>(
        std::vector<std::string>{xvfb, name, "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                                 "-displayfd", "3"},
        environmentWith({}), std::string{}, std::string{}, ready[1]);
    // With the parent's writing end closed, a server that ends early closes the pipe, and readLine
    // returns at once instead of waiting its 20 seconds.
    close(ready[1]);
    const bool started =
        server->pid() > 0 && readLine(ready[0], std::chrono::seconds(20)) == std::to_string(number);
    close(ready[0]);
    // A server that did not report its number is still owned by `server`, whose destructor ends it
    // before the next number is tried.
    if (started) {
      server_ = std::move(server);
      display_ = name;
    }
  }
}

std::optional<RgbImage> decodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  // The format must be set before this, as PNG_IMAGE_SIZE depends on it: three bytes a pixel, so
  // 640 x 480 takes 921,600 bytes. The row stride of 0 below means rows without padding.
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return result;
}

std::optional<RgbImage> readPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return decodePng(bytes);
}

// picture.rgb must hold width x height x 3 bytes, rows without padding, as decodePng makes them.
bool writePng(const std::string& path, const RgbImage& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

// Each pixel of `expected` must fill a block of `factor` x `factor` pixels in `actual`. The count
// is 0 only for an exact match; a wrong size gives -1, so it can't pass for one, and keeps the
// loop within both images.
Difference compareScaled(const RgbImage& expected, const RgbImage& actual, int factor) {
  Difference difference;
  if (actual.width != expected.width * factor || actual.height != expected.height * factor) {
    difference.count = -1;
    difference.first = "the window shows " + std::to_string(actual.width) + " x " +
                       std::to_string(actual.height) + " pixels, expected " +
                       std::to_string(expected.width * factor) + " x " +
                       std::to_string(expected.height * factor);
    return difference;
  }
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      // Integer division finds the source pixel: at factor 2, x 5 and y 3 are compared with x 2
      // and y 1.
      const uint32_t want = expected.pixel(x / factor, y / factor);
      const uint32_t got = actual.pixel(x, y);
      if (want == got) continue;
      if (difference.count++ == 0) {
        std::ostringstream text;
        text << "first difference at x " << x << ", y " << y << ": 0x" << std::hex << got << " instead of 0x"
             << want;
        difference.first = text.str();
      }
    }
  }
  return difference;
}

::testing::AssertionResult showsSoon(const RgbImage& expected,
                                     const std::function<Difference(const RgbImage&)>& compare,
                                     const std::string& what, Clock::time_point deadline,
                                     const std::function<std::optional<RgbImage>()>& screenshot,
                                     const std::function<std::optional<int>()>& ended,
                                     const std::string& directory, const std::function<std::string()>& said) {
  std::optional<RgbImage> last;
  // This stands if no screenshot succeeds before the deadline. Its count of -1 cannot be taken for
  // a match.
  Difference difference{-1, "no screenshot could be taken"};
  while (Clock::now() < deadline) {
    // Checked before each screenshot, so that a program that has ended fails the test at once with
    // its status, not at the deadline.
    if (const auto status = ended()) {
      return ::testing::AssertionFailure()
             << "zan ended with status " << *status << " before showing " << what << said();
    }
    if (auto shot = screenshot()) {
      difference = compare(*shot);
      if (difference.count == 0) return ::testing::AssertionSuccess();
      // Kept for the failure report; a later screenshot that fails leaves this picture and its
      // difference in place.
      last = std::move(shot);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // `what` becomes part of the file names, so it has to be usable as one.
  const std::string stem = directory + "/" + what;
  if (last) writePng(stem + " (window).png", *last);
  writePng(stem + " (expected).png", expected);
  return ::testing::AssertionFailure()
         << "the window does not show " << what << ": " << difference.count << " pixels differ; "
         << difference.first << " (pictures in " << directory << ")";
}

::testing::AssertionResult showsSoon(const RgbImage& expected, int factor, const std::string& what,
                                     Clock::time_point deadline,
                                     const std::function<std::optional<RgbImage>()>& screenshot,
                                     const std::function<std::optional<int>()>& ended,
                                     const std::string& directory, const std::function<std::string()>& said) {
  // Capturing `expected` by reference is enough, because the comparison is called only while this
  // call lasts.
  return showsSoon(
      expected, [&expected, factor](const RgbImage& shot) { return compareScaled(expected, shot, factor); },
      what, deadline, screenshot, ended, directory, said);
}

}  // namespace zan::testing::window
