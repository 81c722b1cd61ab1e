// The one way a fuzz target reports a broken property: say which, then abort, so that libFuzzer
// keeps the input and prints the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zan::fuzz {

/// Aborts with `property` on standard error when `holds` is false.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken property: %s\n", property);
  std::abort();
}

/// The fuzz input as the byte string the program's own types hold.
inline std::string_view asBytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zan::fuzz
