// The whole calculator on one machine: owns the display, keyboard and other services, runs the
// screen flow, and turns every way out of the program into the end sequence and an exit status.
#pragma once

#include "platform/file_layer.h"
#include "platform/host.h"

namespace zan::calculator {

/// Runs the calculator on `host` with its files and printer in `files` until it ends, and returns
/// the process's exit status.
int runCalculator(platform::Host& host, platform::FileLayer& files);

}  // namespace zan::calculator
