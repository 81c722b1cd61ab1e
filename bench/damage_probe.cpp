// Records when a window on the X display is drawn to: it watches the window and every window inside
// it with the X DAMAGE extension and prints one line per damage notification, "damage MICROSECONDS",
// the wall clock (CLOCK_REALTIME, as a shell's $EPOCHREALTIME) by which the window had changed. On
// SIGUSR1 it types Ctrl+C through XTEST into the focused window and prints "ctrl-c MICROSECONDS",
// the moment just before the keys were sent.
//
//   damage_probe WINDOW DONE_FILE [QUIET_MS]
//
// It prints "ready" once it watches, and ends QUIET_MS (default 300) after the last damage once
// DONE_FILE exists, or after two minutes.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t ctrlCWanted = 0;

void wantCtrlC(int) {
  ctrlCWanted = 1;
}

long long wallMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long long monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// A terminal may draw into a child window rather than its top level: each one gets its own watch.
void watchTree(Display* display, Window window, std::vector<Damage>& damages) {
  damages.push_back(XDamageCreate(display, window, XDamageReportNonEmpty));
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
  for (unsigned int i = 0; i < count; ++i) watchTree(display, children[i], damages);
  if (children != nullptr) XFree(children);
}

void typeCtrlC(Display* display) {
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode c = XKeysymToKeycode(display, XK_c);
  XTestFakeKeyEvent(display, control, True, CurrentTime);
  XTestFakeKeyEvent(display, c, True, CurrentTime);
  XTestFakeKeyEvent(display, c, False, CurrentTime);
  XTestFakeKeyEvent(display, control, False, CurrentTime);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: damage_probe WINDOW DONE_FILE [QUIET_MS]\n", stderr);
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const std::string doneFile = argv[2];
  const long long quietMs = argc > 3 ? std::atoll(argv[3]) : 300;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("damage_probe: cannot open the X display (is DISPLAY set?)\n", stderr);
    return 2;
  }
  int damageEvent = 0;
  int damageError = 0;
  int xtest[4] = {};
  if (XDamageQueryExtension(display, &damageEvent, &damageError) == 0 ||
      XTestQueryExtension(display, &xtest[0], &xtest[1], &xtest[2], &xtest[3]) == 0) {
    std::fputs("damage_probe: the X server lacks DAMAGE or XTEST\n", stderr);
    return 2;
  }
  XSetErrorHandler(ignoreErrors);  // a child window may go away while it is watched
  std::vector<Damage> damages;
  watchTree(display, window, damages);
  XSync(display, False);
  struct sigaction action {};
  action.sa_handler = wantCtrlC;
  sigaction(SIGUSR1, &action, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);

  std::vector<long long> damaged;
  std::vector<long long> ctrlC;
  damaged.reserve(1 << 16);
  const long long deadline = monotonicMilliseconds() + 120000;
  long long lastDamage = monotonicMilliseconds();
  for (;;) {
    if (ctrlCWanted != 0) {
      ctrlCWanted = 0;
      ctrlC.push_back(wallMicroseconds());
      typeCtrlC(display);
    }
    // Each watch that has told of a change is cleared and the clearing waited for: every change
    // before it is then counted at this moment (a bound, at most a round trip late), and every change
    // after it notifies anew, so none goes unreported, the last one included.
    bool changed = false;
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (event.type != damageEvent + XDamageNotify) continue;
      XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
      changed = true;
    }
    if (changed) {
      XSync(display, False);
      damaged.push_back(wallMicroseconds());
      lastDamage = monotonicMilliseconds();
      continue;  // what came in meanwhile is newer
    }
    const long long now = monotonicMilliseconds();
    struct stat done {};
    if (now >= deadline || (now - lastDamage >= quietMs && stat(doneFile.c_str(), &done) == 0)) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 10);  // a signal cuts it short; the done file is looked for every 10 ms
  }
  for (const long long at : ctrlC) std::printf("ctrl-c %lld\n", at);
  for (const long long at : damaged) std::printf("damage %lld\n", at);
  XCloseDisplay(display);
  return 0;
}
