// Run-time errors and the other ways out of the program. A failing service raises a run-time
// error; it travels as a ProgramEnd to the program's top, which reports it and runs the end sequence.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace zan::console {

/// Codes of the run-time errors the program can meet.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kUnprintableError = 255;
}  // namespace error

/// The message of an error code; "Unprintable error" for a code without one.
std::string_view errorMessage(int code);

/// A stable identifier of a call site as two groups of four uppercase hexadecimal digits: a hash
/// of the source file's name, then its line. The same in every build of the same source.
std::string callSiteLocation(const std::source_location& where);

/// Thrown to end the program; caught only at the program's top, which runs the end sequence.
struct ProgramEnd {
  enum class Reason {
    Quit,          ///< "Q" at the menu, or a request to end (Close)
    RunTimeError,  ///< a failing service; `errorCode` and `location` say which and where
    Break,         ///< Ctrl+C or Ctrl+Break in an answer
  };
  Reason reason = Reason::Quit;
  int errorCode = 0;
  std::string location;
};

/// Ends the program as "Q" does: throws ProgramEnd with reason Quit.
[[noreturn]] void endProgram();

/// Raises run-time error `code` at the caller's call site; never returns.
[[noreturn]] void raiseRunTimeError(int code, std::source_location where = std::source_location::current());

}  // namespace zan::console
