// The printer as ZAN_PRINTER names it: a device or file that collects the bytes, or a command that
// takes them on its standard input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_layer.h"

namespace zan::platform {

/// Where the printer's bytes go.
struct PrinterDestination {
  enum class Kind {
    None,     ///< no printer is configured
    Path,     ///< an existing device or file; bytes are appended
    Command,  ///< a command run by /bin/sh -c; bytes go to its standard input
  };
  Kind kind = Kind::None;
  /// The path or the command.
  std::string target;
};

/// The destination a ZAN_PRINTER value names: "|command" a command, any other text a path, an
/// empty text (or a command of blanks) no printer; an unset variable (nothing) means "|lp".
PrinterDestination printerDestination(std::optional<std::string_view> setting);

/// Opens the printer at `destination`. A missing file is created (with the ordinary permissions),
/// except in /dev, where a missing device is DeviceUnavailable, as is a missing directory or shell. A
/// terminal is switched to raw mode while it is open. A command's exit status is its verdict at `finish`: 0
/// is success, 126 or 127 (the shell found nothing to run) DeviceUnavailable, anything else DeviceFault; a
/// command that stops reading early refuses the write, with the same verdicts or DeviceIoError when it exited
/// with 0. The command's standard output goes to the program's standard error. SIGPIPE never reaches the
/// program from these writes.
OpenedFile openPrinterAt(const PrinterDestination& destination);

}  // namespace zan::platform
