// zan: the calculator in its window.
#include <cstdio>

#include "calculator/program.h"
#include "platform/posix/posix_file_layer.h"
#include "platform/posix/process.h"
#include "platform/posix/termination.h"
#include "platform/sdl/sdl_host.h"

int main() {
  zan::platform::ignoreWriteSignals();
  // Before the window: a hang-up or termination request from the start on ends the program in order.
  const zan::platform::TerminationRequests termination;
  try {
    zan::platform::SdlHost host(&termination);
    // A printer that takes its time waits in the window's own wait: it repaints, and a close ends it.
    auto files = zan::platform::PosixFileLayer::fromEnvironment(&host);
    return zan::calculator::runCalculator(host, files);
  } catch (const zan::platform::WindowUnavailable& failure) {
    std::fprintf(stderr, "zan: cannot open the window (%s)\n", failure.what());
    return 1;
  }
}
