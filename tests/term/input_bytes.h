// The bytes a terminal sends, as the tests of its input write them: ESC, CSI (ESC [) and SS3 (ESC O)
// before the rest.
#pragma once

#include <string>

namespace zan::platform::term::testing {

inline std::string esc(const std::string& rest) {
  return "\x1b" + rest;
}
inline std::string csi(const std::string& rest) {
  return "\x1b[" + rest;
}
inline std::string ss3(const std::string& rest) {
  return "\x1bO" + rest;
}

}  // namespace zan::platform::term::testing
