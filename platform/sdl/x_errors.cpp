// The X error handler that drops errors from messages sent to windows already destroyed, and every
// error once the window closes.
#include "platform/sdl/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace zan::platform::sdl {

namespace {

// Xlib keeps one error handler for the whole process; the one before ours handles the rest.
XErrorHandler previousHandler = nullptr;
std::atomic<bool> closing{false};

int onXError(Display* display, XErrorEvent* error) {
  if (closing.load()) return 0;
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void installXErrorHandler() {
  const XErrorHandler previous = XSetErrorHandler(onXError);
  if (previous != onXError) previousHandler = previous;
}

void ignoreXErrorsFromNowOn() {
  closing.store(true);
}

}  // namespace zan::platform::sdl
