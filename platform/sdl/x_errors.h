// Keeps a stale wake-up of the window's event wait, or anything else the X server reports about a
// window that is going, from ending the program or writing to standard error as it closes.
#pragma once

namespace zan::platform::sdl {

/// Installs the program's X error handler: an X error about a message sent to a window that is
/// already gone is ignored; every other X error is handled as Xlib would, until
/// `ignoreXErrorsFromNowOn`. Call it before SDL's video starts: SDL puts back the handler it found
/// when its video shuts down, and the last wake-up of the event wait (a message SDL sends to the
/// window on a second connection) can reach the server only after the window was destroyed.
/// Harmless where the window system is not X11.
void installXErrorHandler();

/// From now on every X error is ignored: the program's end is decided, and what the server says
/// about the window and connections being taken down can change neither the status nor the output.
void ignoreXErrorsFromNowOn();

}  // namespace zan::platform::sdl
