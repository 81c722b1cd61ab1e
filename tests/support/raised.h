// How an action ended the program, for tests of the code that raises run-time errors.
#pragma once

#include <optional>

#include "console/run_time_error.h"

namespace zan::testing {

/// The ProgramEnd an action threw; nothing when it returned.
template <typename Action>
std::optional<console::ProgramEnd> raised(Action&& action) {
  try {
    action();
  } catch (const console::ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

}  // namespace zan::testing
