// The command shell: the machine's command interpreter run on the calculator's screen, and the
// return to the calculator when the user leaves it.
#pragma once

#include <source_location>

#include "console/display.h"
#include "console/keyboard.h"
#include "platform/host.h"

namespace zan::console {

class CommandShell {
 public:
  CommandShell(platform::Host& host, Display& display, Keyboard& keyboard);

  /// Runs the interpreter with an empty command line, its output written at the cursor, and
  /// returns when it exits. A cursor left on row 30 ends the line once. An interpreter that cannot
  /// be started raises "Out of memory" or "Illegal function call"; a request to end (Close) ends the
  /// program as a quit does.
  void openCommandShell(std::source_location where = std::source_location::current());

 private:
  platform::Host& host_;
  Display& display_;
  Keyboard& keyboard_;
};

}  // namespace zan::console
