// The printer as ZAN_PRINTER names it: a device or file that collects the bytes, or a command that
// takes them on its standard input.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_layer.h"
#include "platform/posix/descriptor_wait.h"

namespace zan::platform::posix {

/// Where the printer's bytes go.
struct PrinterDestination {
  enum class Kind {
    None,     ///< no printer is configured
    Path,     ///< an existing device or file; bytes are appended
    Command,  ///< a command run by /bin/sh -c; bytes go to its standard input
    Spooler,  ///< the spooler's lp, run without a shell: the report as UTF-8, with a title
  };
  Kind kind = Kind::None;
  /// The path, the command, or the spooler's program (looked up on PATH).
  std::string target;
  /// For the spooler: the program that tells its default destination ("lpstat", looked up on
  /// PATH), asked when neither LPDEST nor PRINTER names a queue; empty, lp alone decides.
  std::string destinationQuery{};
};

/// The destination a ZAN_PRINTER value names: "|command" a command, any other text a path, an
/// empty text (or a command of blanks) no printer; an unset variable (nothing) is the spooler, "lp",
/// asking "lpstat" for its default destination.
PrinterDestination printerDestination(std::optional<std::string_view> setting);

/// How long the printer may take no byte before it counts as not ready.
inline constexpr std::chrono::milliseconds kPrinterPatience = std::chrono::seconds(30);

/// Opens the printer at `destination`. Every wait for the printer goes through `wait`, so the
/// program stays alive meanwhile and a request to end it cuts the wait short.
///
/// A path: a missing file is created (with the ordinary permissions), except in /dev, where a
/// missing device is DeviceUnavailable, as is a missing directory. A FIFO is waited for until a
/// reader opens it. A terminal is switched to raw mode while it is open. A FIFO or device is
/// written without blocking, waiting for it to take bytes; a refused write is DeviceIoError (or as
/// printerWriteStatus tells).
///
/// A command: run by /bin/sh -c in a process group of its own, with SIGPIPE at its default; its
/// standard output and error are caught (CapturedOutput), never the screen's, and once it has
/// ended they go to `wait.printerSaid` with whether the print failed. `finish` closes its input and awaits
/// its exit: 126 or 127 (the shell found nothing to run) is DeviceUnavailable; a command that exits leaving
/// bytes unread in its pipe, or that stops reading before the last byte (the write is refused then), is
/// DeviceFault whatever it exits with; otherwise 0 is success and anything else DeviceFault. SIGPIPE never
/// reaches the program from these writes.
///
/// The spooler: its text filter reads UTF-8, so the bytes, taken as code page 437, go to it as
/// UTF-8 (control codes and ASCII unchanged). The job is titled "ZAN report: " and the first line
/// the printer gets, without its blanks at either end, which is the report's title line and so the
/// empire's name. As the title must be known before lp starts, the bytes are held until `finish`,
/// which runs `target -t TITLE` (no shell, so no name is read as shell syntax; lp still picks the
/// queue from $LPDEST or $PRINTER) and hands them over as to a command; no such program is
/// DeviceUnavailable. An unfinished print prints nothing. Before any of that, at the open, a spooler
/// that is not running or has no queue to print on is DeviceUnavailable, as no such command is:
/// LPDEST, or else PRINTER (other than "lp", which the spooler takes for no name), names the queue,
/// and `destinationQuery -r` must answer that the scheduler is running; without either,
/// `destinationQuery -d` must answer the default destination (in the C locale, its input empty).
/// Any other answer, or no such program, is DeviceUnavailable, and the answer and its errors go to
/// `wait.printerSaid` as a failure's words. The query is a command as above: one that has not
/// answered in `patience` is DeviceTimeout, one cut short Interrupted.
///
/// Not ready: a FIFO that finds no reader, or a printer that takes no byte, for `patience`; a
/// command that has not exited `patience` after it took its last byte. That is DeviceTimeout, and
/// a command is ended with its whole group: a hang-up, a kill half a second later, reaped.
///
/// A request to end the program during any of these waits abandons the print: a command is ended
/// as above, and the operation gives Interrupted. A printer that failed, or was abandoned, takes no
/// further writes; destroying one that was not finished ends its command the same way.
OpenedFile openPrinterAt(const PrinterDestination& destination, DescriptorWait& wait,
                         std::chrono::milliseconds patience = kPrinterPatience);

}  // namespace zan::platform::posix
