// How many colours the terminal takes, and whether it can place the cursor at all, as its
// environment and terminfo entry say.
#pragma once

#include "platform/term/terminal_colors.h"

namespace zan::platform::term {

/// The Linux console's colours where TERM names it (whatever COLORTERM says); else 24-bit where
/// COLORTERM is "truecolor" or "24bit" (or terminfo says so), the 256-colour set where terminfo
/// gives 256 colours or more, else the 16 ANSI colours.
ColorDepth colorDepthFromEnvironment();

/// Whether TERM says the terminal knows no escape sequences: it is unset, empty or "dumb".
bool plainTerminalFromEnvironment();

/// Whether the terminfo entry of TERM has cursor addressing (false where there is no entry).
bool terminfoPlacesCursor();

}  // namespace zan::platform::term
