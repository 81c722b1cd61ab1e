// Key scripts for zan-headless: plain characters are keystrokes, {Name} is a named key, {{ types {,
// and {snap NAME} asks for a snapshot.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host.h"

namespace zan::platform {

/// One step of a key script: a key event to deliver, or a snapshot to take.
struct ScriptStep {
  KeyEvent event;
  /// Not empty for a snapshot step: the snapshot's name.
  std::string snapshot;
};

/// Why a key script was refused: what was wrong and where (line and column, counted from 1).
struct ScriptError {
  std::string message;
  int line = 0;
  int column = 0;
};

/// Parses a UTF-8 key script into its steps, or says where it goes wrong.
std::variant<std::vector<ScriptStep>, ScriptError> parseKeyScript(std::string_view script);

}  // namespace zan::platform
