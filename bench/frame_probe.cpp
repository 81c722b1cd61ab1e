// Starts a window program on the X display and times its frames, told of every change to its
// window by the X DAMAGE extension rather than by looking again and again; keys are typed through
// XTEST. Every moment is taken once the damage that told of the change has been cleared and the
// clearing waited for, so it is a bound at most a round trip to the X server late.
//
//   frame_probe [--keys N] [--first-key KEYSYM] [--quiet MS] PROGRAM [ARGUMENT...]
//
// - First frame: every top-level window created after the start is watched from its creation. The
//   first frame is the first change of a mapped one after which it holds a pixel that is not black:
//   a window mapped before anything is drawn into it, or presented black first, does not count until
//   a picture is in it. The time is from just before the program is started.
// - Settled: once the window has not changed for 300 ms, whether its picture is still the first
//   frame's; where it is not, the first frame was not yet the whole picture.
// - The window is given the keyboard focus, and the first key (zan's key to leave its intro screen)
//   is typed and its screen let settle. Then N keys, "a" and Backspace in turns so that each one
//   changes the screen at a prompt: each key press is timed from just before it is sent to the
//   window's first change after it; the key is then released and the window let rest until it has
//   not changed for the quiet time (default 30 ms).
// - CPU: the program's utime + stime (/proc/PID/stat, all its threads) from before the first of
//   the N keys to after the last one's rest, so a key's press and release both count.
// - Peak memory: VmHWM of /proc/PID/status after the keys.
//
// Prints "first-frame MS", "window WIDTH HEIGHT", "title TITLE", "settled yes|no", one "key MS" per key,
// "cpu-ms MS" and "peak-kb KB", one to a line, and ends the program with SIGTERM.
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "quiet_spawn.h"
#include "x_probe.h"

namespace {

constexpr long long kStartLimitUs = 30'000'000;
constexpr long long kKeyLimitUs = 2'000'000;
constexpr long long kSettleUs = 300'000;
constexpr long long kFocusRestUs = 100'000;

struct Watched {
  Window window;
  Damage damage;
  bool mapped;
};

// What a look at a window's contents finds.
struct Picture {
  bool shown = false;  // a pixel that is not black
  uint64_t hash = 0;   // of the colours, to tell two pictures apart
  int width = 0;
  int height = 0;
};

class Watch {
 public:
  Watch(Display* display, int damageEvent, pid_t program)
      : display_(display), damageEvent_(damageEvent), program_(program) {}

  // Waits for a change of the window (of any watched one where window is None) until the
  // monotonic deadline. Gives its moment, or nothing at the deadline or where the program ended.
  std::optional<long long> nextChange(Window window, long long deadlineUs) {
    for (;;) {
      changed_.clear();
      while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        take(event);
      }
      const bool relevant = std::any_of(changed_.begin(), changed_.end(),
                                        [window](Window w) { return window == None || w == window; });
      if (relevant) {
        XSync(display_, False);
        return bench::monotonicMicroseconds();
      }
      if (ended()) return std::nullopt;
      const long long now = bench::monotonicMicroseconds();
      if (now >= deadlineUs) return std::nullopt;
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(std::min<long long>((deadlineUs - now + 999) / 1000, 10)));
    }
  }

  // Waits until the window has not changed for the quiet time; false where that did not come
  // before the deadline or the program ended.
  bool rest(Window window, long long quietUs, long long deadlineUs) {
    for (;;) {
      const long long now = bench::monotonicMicroseconds();
      if (now >= deadlineUs) return false;
      if (!nextChange(window, std::min(now + quietUs, deadlineUs)))
        return !ended() && now + quietUs <= deadlineUs;
    }
  }

  // The windows that changed in the last look, mapped ones only.
  std::vector<Window> changedAndMapped() const {
    std::vector<Window> windows;
    for (const Window window : changed_) {
      for (const Watched& watched : watched_) {
        if (watched.window == window && watched.mapped) windows.push_back(window);
      }
    }
    return windows;
  }

  bool ended() {
    if (!ended_) ended_ = waitpid(program_, &status_, WNOHANG) == program_;
    return ended_;
  }

 private:
  void take(const XEvent& event) {
    if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display_)) {
      const Window window = event.xcreatewindow.window;
      watched_.push_back({window, XDamageCreate(display_, window, XDamageReportNonEmpty), false});
    } else if (event.type == MapNotify) {
      // Looked at as a change too: what was drawn before the map shows with it.
      for (Watched& watched : watched_) {
        if (watched.window == event.xmap.window) watched.mapped = true;
      }
      changed_.push_back(event.xmap.window);
    } else if (event.type == UnmapNotify) {
      for (Watched& watched : watched_) {
        if (watched.window == event.xunmap.window) watched.mapped = false;
      }
    } else if (const Drawable drawable = bench::clearDamage(display_, event, damageEvent_);
               drawable != None) {
      changed_.push_back(drawable);
    }
  }

  Display* display_;
  int damageEvent_;
  pid_t program_;
  std::vector<Watched> watched_;
  std::vector<Window> changed_;
  bool ended_ = false;
  int status_ = 0;
};

Picture look(Display* display, Window window) {
  Picture picture;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
    return picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  // Only the part on the screen can be read.
  int left = 0;
  int top = 0;
  Window child = None;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &left, &top, &child);
  const int x = std::max(0, -left);
  const int y = std::max(0, -top);
  const int width = std::min(attributes.width, WidthOfScreen(attributes.screen) - left) - x;
  const int height = std::min(attributes.height, HeightOfScreen(attributes.screen) - top) - y;
  if (width <= 0 || height <= 0) return picture;
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return picture;
  uint64_t hash = 1469598103934665603ull;
  for (int row = 0; row < image->height; ++row) {
    const auto* pixels =
        reinterpret_cast<const uint32_t*>(image->data + static_cast<ptrdiff_t>(row) * image->bytes_per_line);
    for (int column = 0; column < image->width; ++column) {
      const unsigned long colour =
          (image->bits_per_pixel == 32 ? pixels[column] : XGetPixel(image, column, row)) & 0xFFFFFFul;
      picture.shown = picture.shown || colour != 0;
      hash = (hash ^ colour) * 1099511628211ull;
    }
  }
  picture.hash = hash;
  XDestroyImage(image);
  return picture;
}

// The program's CPU time in milliseconds, all its threads: utime + stime of /proc/PID/stat.
std::optional<double> cpuMilliseconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  const size_t name = line.rfind(')');  // the command's name may hold blanks
  if (name == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name + 1));
  std::string field;
  unsigned long long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<long> peakKilobytes(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return std::nullopt;
}

void end(pid_t pid) {
  kill(pid, SIGTERM);
  for (int tries = 0; tries < 500; ++tries) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

double milliseconds(long long microseconds) {
  return static_cast<double>(microseconds) / 1000.0;
}

// Runs the measurements on the started program; false, with why on standard error, where one fails.
bool measure(Display* display, Watch& watch, pid_t pid, long long startedUs, int keys, KeySym firstKey,
             long long quietUs) {
  Window window = None;
  Picture first;
  while (window == None) {
    const std::optional<long long> at = watch.nextChange(None, startedUs + kStartLimitUs);
    if (!at) {
      std::fputs("frame_probe: the program showed no frame\n", stderr);
      return false;
    }
    for (const Window changed : watch.changedAndMapped()) {
      first = look(display, changed);
      if (!first.shown) continue;
      window = changed;
      std::printf("first-frame %.1f\n", milliseconds(*at - startedUs));
      break;
    }
  }
  std::printf("window %d %d\n", first.width, first.height);
  char* title = nullptr;
  if (XFetchName(display, window, &title) != 0 && title != nullptr) {
    std::printf("title %s\n", title);
    XFree(title);
  }
  if (!watch.rest(window, kSettleUs, startedUs + kStartLimitUs)) {
    std::fputs("frame_probe: the first picture did not settle\n", stderr);
    return false;
  }
  std::printf("settled %s\n", look(display, window).hash == first.hash ? "yes" : "no");

  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  watch.rest(window, kFocusRestUs, bench::monotonicMicroseconds() + kKeyLimitUs);
  if (firstKey != NoSymbol) {
    bench::sendKey(display, firstKey, true);
    const bool changed = watch.nextChange(window, bench::monotonicMicroseconds() + kKeyLimitUs).has_value();
    bench::sendKey(display, firstKey, false);
    if (!changed || !watch.rest(window, kSettleUs, bench::monotonicMicroseconds() + kStartLimitUs)) {
      std::fputs("frame_probe: the first key changed nothing, or its screen did not settle\n", stderr);
      return false;
    }
  }

  const std::optional<double> cpuBefore = cpuMilliseconds(pid);
  for (int key = 0; key < keys; ++key) {
    const KeySym sym = key % 2 == 0 ? XK_a : XK_BackSpace;
    const long long sent = bench::monotonicMicroseconds();
    bench::sendKey(display, sym, true);
    const std::optional<long long> changed = watch.nextChange(window, sent + kKeyLimitUs);
    bench::sendKey(display, sym, false);
    if (!changed) {
      std::fprintf(stderr, "frame_probe: key %d changed nothing\n", key + 1);
      return false;
    }
    std::printf("key %.2f\n", milliseconds(*changed - sent));
    if (!watch.rest(window, quietUs, bench::monotonicMicroseconds() + kKeyLimitUs)) {
      std::fprintf(stderr, "frame_probe: the window did not rest after key %d\n", key + 1);
      return false;
    }
  }
  const std::optional<double> cpuAfter = cpuMilliseconds(pid);
  const std::optional<long> peak = peakKilobytes(pid);
  if (!cpuBefore || !cpuAfter || !peak) {
    std::fputs("frame_probe: cannot read the program's /proc files\n", stderr);
    return false;
  }
  std::printf("cpu-ms %.0f\n", *cpuAfter - *cpuBefore);
  std::printf("peak-kb %ld\n", *peak);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 40;
  KeySym firstKey = NoSymbol;
  long long quietUs = 30'000;
  int argument = 1;
  for (; argument + 1 < argc && std::strncmp(argv[argument], "--", 2) == 0; argument += 2) {
    const std::string option = argv[argument];
    if (option == "--keys") {
      keys = std::atoi(argv[argument + 1]);
    } else if (option == "--first-key") {
      firstKey = XStringToKeysym(argv[argument + 1]);
    } else if (option == "--quiet") {
      quietUs = std::atoll(argv[argument + 1]) * 1000;
    } else {
      break;
    }
  }
  if (argument >= argc || keys < 0) {
    std::fputs("usage: frame_probe [--keys N] [--first-key KEYSYM] [--quiet MS] PROGRAM [ARGUMENT...]\n",
               stderr);
    return 2;
  }
  int damageEvent = 0;
  Display* display = bench::openDisplay("frame_probe", damageEvent);
  if (display == nullptr) return 2;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const long long startedUs = bench::monotonicMicroseconds();
  const pid_t pid = bench::spawnQuietly(argv + argument);
  if (pid < 0) {
    std::fprintf(stderr, "frame_probe: cannot start %s\n", argv[argument]);
    return 2;
  }
  Watch watch(display, damageEvent, pid);
  const bool measured = measure(display, watch, pid, startedUs, keys, firstKey, quietUs);
  if (!watch.ended()) end(pid);
  XCloseDisplay(display);
  return measured ? 0 : 1;
}
