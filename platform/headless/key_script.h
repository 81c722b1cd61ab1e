// Key scripts for zan-headless: plain characters are keystrokes, {Name} is a named key, {{ types {,
// and {snap NAME} asks for a snapshot.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/host.h"

namespace zan::platform::headless {

/// One step of a key script: a key event to deliver, or a snapshot to take.
struct ScriptStep {
  KeyEvent event;
  /// Not empty for a snapshot step: the snapshot's name (no NUL, "/", "\" or blank in it, no "."
  /// first).
  std::string snapshot;
};

/// Why a key script was refused: what was wrong (printable ASCII only) and where (line and column,
/// counted from 1).
struct ScriptError {
  std::string message;
  int line = 0;
  int column = 0;
};

/// A key script checked whole before anything runs, then read one step at a time as it is played.
/// It holds only the script's text (one byte for a plain keystroke), never a list of its steps.
class KeyScript {
 public:
  /// Checks `text` (UTF-8) from end to end: the script ready to play, or its first fault.
  static std::variant<KeyScript, ScriptError> check(std::string text);

  /// The next step, in the script's order; nothing once the script has run out.
  std::optional<ScriptStep> next();

 private:
  struct Position {
    size_t offset = 0;
    int line = 1;
    int column = 1;
  };

  explicit KeyScript(std::string text) : text_(std::move(text)) {}
  /// Reads the step at `position` and moves past it: nothing at the end, or the fault found there.
  static std::variant<std::monostate, ScriptStep, ScriptError> read(std::string_view text,
                                                                    Position& position);

  std::string text_;
  Position position_;
};

/// Parses a UTF-8 key script into its steps, or says where it goes wrong.
std::variant<std::vector<ScriptStep>, ScriptError> parseKeyScript(std::string_view script);

/// `bytes` as a message shows them: printable ASCII as it is, every other byte as \xNN.
std::string printableBytes(std::string_view bytes);

}  // namespace zan::platform::headless
