// Times a window program from its start to its first frame (the first moment its window on the X
// display holds a pixel that is not black), then asks it to end. Prints the milliseconds:
//   window_start_probe PROGRAM [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

// Spawns the program, then polls the display until a window shows a frame, the program exits or 30
// seconds pass. Windows are not matched to the spawned process, so the display must show no frame
// beforehand. The elapsed time goes to stdout only when a frame was seen; other outcomes give a
// message and a non-zero status.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Xlib's default handler ends the process on a protocol error. A window may vanish between being
// listed and being read, so errors are swallowed and the failed call's return value is checked
// instead.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// Whether a mapped top-level window shows anything but black.
bool showsAFrame(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
  bool shown = false;
  for (unsigned int i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable || attributes.c_class != InputOutput) continue;
    XImage* image = XGetImage(display, children[i], 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    // Samples every second row and column, so a black 640 x 480 window costs 320 x 240 = 76,800
    // reads.
    for (int y = 0; y < image->height && !shown; y += 2) {
      for (int x = 0; x < image->width && !shown; x += 2) shown = XGetPixel(image, x, y) != 0;
    }
    XDestroyImage(image);
  }
  if (children != nullptr) XFree(children);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: window_start_probe PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("window_start_probe: cannot open the X display (is DISPLAY set?)\n", stderr);
    return 2;
  }
  XSetErrorHandler(ignoreErrors);
  // Must come before the spawn: a frame already on the display would end the first poll at once.
  if (showsAFrame(display)) {
    std::fputs("window_start_probe: a window already shows a frame on this display\n", stderr);
    return 2;
  }
  const auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "window_start_probe: cannot start %s\n", argv[1]);
    return 2;
  }
  const auto deadline = start + std::chrono::seconds(30);
  bool shown = false;
  int status = 0;
  bool ended = false;
  while (!shown && !ended && Clock::now() < deadline) {
    shown = showsAFrame(display);
    if (!shown) {
      // A match means the child has been reaped, so the kill and second wait below must be
      // skipped.
      ended = waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  // Taken before the child is stopped, so its shutdown is not counted.
  const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  XCloseDisplay(display);
  if (!shown) {
    std::fprintf(stderr, "window_start_probe: %s showed no frame\n", argv[1]);
    return 1;
  }
  std::printf("%.1f\n", elapsedMs);
  return 0;
}
