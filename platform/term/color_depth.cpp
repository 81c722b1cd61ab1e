// The terminfo lookups, alone in their file: term.h defines macros with everyday names.
#include "platform/term/color_depth.h"

#include <term.h>

#include <cstdlib>
#include <cstring>

#include "platform/term/linux_console.h"

namespace zan::platform::term {

ColorDepth colorDepthFromEnvironment() {
  // The console takes 24-bit colour but rounds it to its own 16, brown to red.
  if (linuxConsoleFromEnvironment()) return ColorDepth::LinuxConsole;
  const char* colorTerm = std::getenv("COLORTERM");
  if (colorTerm != nullptr &&
      (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
    return ColorDepth::Direct;
  }
  int failure = 0;
  if (setupterm(nullptr, -1, &failure) != 0) return ColorDepth::Ansi16;
  char capability[] = "colors";
  const int colors = tigetnum(capability);
  del_curterm(cur_term);
  if (colors >= 0x1000000) return ColorDepth::Direct;
  if (colors >= 256) return ColorDepth::Indexed256;
  return ColorDepth::Ansi16;
}

bool plainTerminalFromEnvironment() {
  const char* name = std::getenv("TERM");
  return name == nullptr || *name == '\0' || std::strcmp(name, "dumb") == 0;
}

bool terminfoPlacesCursor() {
  int failure = 0;
  if (setupterm(nullptr, -1, &failure) != 0) return false;
  char capability[] = "cup";
  const char* cup = tigetstr(capability);
  const bool places = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return places;
}

}  // namespace zan::platform::term
