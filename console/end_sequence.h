// The end of the program: the run-time error report or "*Break*", closing the channels, the key
// prompt after a failure, and the exit status.
#pragma once

#include <functional>
#include <string>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/run_time_error.h"
#include "platform/host.h"

namespace zan::console {

/// The report line of a run-time error: line end, message, " in ", "module ", the module name
/// field, " at address ", the location, line end.
std::string runTimeErrorReport(int code, const std::string& location);

/// Writes to the console: the program's window where it is the console, else standard output.
void writeConsole(platform::Host& host, Display& display, std::string_view bytes);

/// The end sequence for `end`: writes its report, calls `closeChannels`, shows the key prompt after
/// a failure when standard input and output are the console, and returns the exit status (0 after
/// a quit, 1 after a run-time error, 130 after a break request).
int runEndSequence(const ProgramEnd& end, platform::Host& host, Display& display, Keyboard& keyboard,
                   const std::function<void()>& closeChannels);

}  // namespace zan::console
