// What the X probes share: clocks, the extensions they need, and turning damage notifications into
// moments.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <time.h>

#include <cstdio>

namespace bench {

inline long long microseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The wall clock, as a shell's $EPOCHREALTIME.
inline long long wallMicroseconds() {
  return microseconds(CLOCK_REALTIME);
}

inline long long monotonicMicroseconds() {
  return microseconds(CLOCK_MONOTONIC);
}

inline long long monotonicMilliseconds() {
  return monotonicMicroseconds() / 1000;
}

// Watched windows may go away at any time.
inline int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// Opens the display and checks for DAMAGE and XTEST; leaves the first DAMAGE event number. Prints
// why and gives null where either is missing.
inline Display* openDisplay(const char* program, int& damageEvent) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the X display (is DISPLAY set?)\n", program);
    return nullptr;
  }
  int damageError = 0;
  int xtest[4] = {};
  if (XDamageQueryExtension(display, &damageEvent, &damageError) == 0 ||
      XTestQueryExtension(display, &xtest[0], &xtest[1], &xtest[2], &xtest[3]) == 0) {
    std::fprintf(stderr, "%s: the X server lacks DAMAGE or XTEST\n", program);
    XCloseDisplay(display);
    return nullptr;
  }
  XSetErrorHandler(ignoreErrors);
  return display;
}

// Clears a watch that has told of a change. Once every such watch is cleared and the clearing
// waited for (XSync), every change before it has been made by that moment (a bound, at most a round
// trip late), and every change after it notifies anew, so none goes unreported, the last one
// included. Gives the damaged drawable, or None for an event of another kind.
inline Drawable clearDamage(Display* display, const XEvent& event, int damageEvent) {
  if (event.type != damageEvent + XDamageNotify) return None;
  const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
  XDamageSubtract(display, notify.damage, None, None);
  return notify.drawable;
}

inline void sendKey(Display* display, KeySym key, bool press) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), press ? True : False, CurrentTime);
  XFlush(display);
}

}  // namespace bench
