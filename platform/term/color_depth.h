// How many colours the terminal takes, as its environment and terminfo entry say.
#pragma once

#include "platform/term/terminal_colors.h"

namespace zan::platform::term {

/// The Linux console's colours where TERM names it (whatever COLORTERM says); else 24-bit where
/// COLORTERM is "truecolor" or "24bit" (or terminfo says so), the 256-colour set where terminfo
/// gives 256 colours or more, else the 16 ANSI colours.
ColorDepth colorDepthFromEnvironment();

}  // namespace zan::platform::term
