// The whole calculator on one host: owns the display, keyboard and other services, runs the screen
// flow, and turns every way out of the program into the end sequence and an exit status.
#pragma once

#include "platform/host.h"

namespace zan::calculator {

/// Runs the calculator on `host` until it ends and returns the process's exit status.
int runCalculator(platform::Host& host);

}  // namespace zan::calculator
