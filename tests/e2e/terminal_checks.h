// What the terminal's end-to-end tests look at once zan has given the terminal back: its settings
// as `stty -a` shows them, and the alternate screen left with the cursor shown and focus reports
// off.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/window_support.h"

namespace zan::testing {

inline std::string sttyOf(const std::string& device) {
  return window::runCapturing({"/bin/stty", "-a", "-F", device}, {}).output;
}

/// The screen left after it was last entered, and the cursor shown and focus reporting turned off
/// after that.
inline ::testing::AssertionResult leftTheScreen(const std::string& output) {
  const size_t entered = output.rfind("\x1b[?1049h");
  if (entered == std::string::npos) return ::testing::AssertionFailure() << "the screen was never entered";
  const size_t left = output.find("\x1b[?1049l", entered);
  if (left == std::string::npos) return ::testing::AssertionFailure() << "the alternate screen was not left";
  if (output.find("\x1b[?25h", entered) == std::string::npos)
    return ::testing::AssertionFailure() << "the cursor was not shown again";
  if (output.find("\x1b[?1004l", entered) == std::string::npos)
    return ::testing::AssertionFailure() << "focus reporting was left on";
  return ::testing::AssertionSuccess();
}

}  // namespace zan::testing
