// Keeps a stale wake-up of the window's event wait from ending the program as it closes.
#pragma once

namespace zan::platform {

/// Where the window system is X11: an X error about a message sent to a window that is already
/// gone is ignored from now on; every other X error is handled as before. The event wait wakes
/// itself with such a message on a second connection, which can reach the server after the window
/// was destroyed, and Xlib's default handler would then end the program with status 1.
void ignoreStaleWindowMessages();

}  // namespace zan::platform
