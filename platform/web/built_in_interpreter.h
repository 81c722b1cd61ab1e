// The page's stand-in for the command interpreter: a browser has none, so "D" opens a tiny one on
// the calculator's screen that knows only EXIT.
#pragma once

#include <string>

#include "platform/host.h"

namespace zan::platform::web {

/// One session of the stand-in interpreter. Its output is UTF-8 for the screen's teletype.
class BuiltInInterpreter {
 public:
  /// The longest command line: with the prompt it fits on one screen row.
  static constexpr size_t kLineLimit = 75;

  /// What the screen shows for a key, and whether the interpreter has been left.
  struct Reply {
    std::string output;
    bool exited = false;
  };

  /// The one line saying this is the web version, and the first prompt.
  [[nodiscard]] static std::string greeting();

  /// Acts on one key event. Characters are echoed (a bell past kLineLimit), Backspace takes back
  /// the last one, Esc the whole line; Enter runs the line: EXIT in any letter case (blanks around
  /// it allowed) leaves, a blank line gives a new prompt, anything else "Bad command or file name".
  /// Ctrl+C and Ctrl+Break abandon the line with "^C". Other keys do nothing.
  Reply type(const KeyEvent& event);

 private:
  Reply run();

  std::string line_;  // code page 437, as typed
};

}  // namespace zan::platform::web
