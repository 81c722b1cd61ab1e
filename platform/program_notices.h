// What both programs say about themselves on the command line: the version with its copyright and
// licence, and the pointer to the help after a wrong option.
#pragma once

#include <cstdio>

namespace zan::platform {

/// Writes the answer to --version on standard output: `program` and its version, then who holds
/// the copyright and under which licence.
inline void printVersion(const char* program, const char* version) {
  std::printf(
      "%s %s\n"
      "Copyright (C) 2026 The ZAN calculator developers\n"
      "License MIT: <https://spdx.org/licenses/MIT.html>\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n",
      program, version);
}

/// Writes, on standard error after the line that named what is wrong with the command line, where
/// `program` tells more.
inline void pointToHelp(const char* program) {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program);
}

}  // namespace zan::platform
