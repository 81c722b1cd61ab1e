// The X error handler that drops errors from messages sent to windows already destroyed.
#include "platform/sdl/x_errors.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstring>

namespace zan::platform {

namespace {

// Xlib keeps one error handler for the whole process; the one before ours handles the rest.
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void ignoreStaleWindowMessages() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  const XErrorHandler previous = XSetErrorHandler(onXError);
  if (previous != onXError) previousHandler = previous;
}

}  // namespace zan::platform
