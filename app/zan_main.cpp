// zan: the calculator in its window.
#include <cstdio>

#include "calculator/program.h"
#include "platform/sdl/sdl_host.h"

int main() {
  try {
    zan::platform::SdlHost host;
    return zan::calculator::runCalculator(host);
  } catch (const zan::platform::WindowUnavailable& failure) {
    std::fprintf(stderr, "zan: cannot open the window (%s)\n", failure.what());
    return 1;
  }
}
