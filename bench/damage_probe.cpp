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
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "x_probe.h"

namespace {

volatile sig_atomic_t ctrlCWanted = 0;

void wantCtrlC(int) {
  ctrlCWanted = 1;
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
  bench::sendKey(display, XK_Control_L, true);
  bench::sendKey(display, XK_c, true);
  bench::sendKey(display, XK_c, false);
  bench::sendKey(display, XK_Control_L, false);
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
  int damageEvent = 0;
  Display* display = bench::openDisplay("damage_probe", damageEvent);
  if (display == nullptr) return 2;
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
  const long long deadline = bench::monotonicMilliseconds() + 120000;
  long long lastDamage = bench::monotonicMilliseconds();
  for (;;) {
    if (ctrlCWanted != 0) {
      ctrlCWanted = 0;
      ctrlC.push_back(bench::wallMicroseconds());
      typeCtrlC(display);
    }
    // A change is counted when its watch has been cleared (bench::clearDamage says why).
    bool changed = false;
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (bench::clearDamage(display, event, damageEvent) != None) changed = true;
    }
    if (changed) {
      XSync(display, False);
      damaged.push_back(bench::wallMicroseconds());
      lastDamage = bench::monotonicMilliseconds();
      continue;  // what came in meanwhile is newer
    }
    const long long now = bench::monotonicMilliseconds();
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
