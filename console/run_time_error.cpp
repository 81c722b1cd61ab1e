// Error messages, call-site locations and the raising of run-time errors.
#include "console/run_time_error.h"

#include <array>
#include <cstdio>
#include <utility>

namespace zan::console {

namespace {

// Turns an error code into its message and a failure into a thrown ProgramEnd. The location is
// worked out from the call site at the moment of the throw, so the catcher receives finished text
// and needs no source information. Quitting takes the same route with code 0 and an empty
// location. The table's size is spelled out: a count larger than the entries would add pairs of
// code 0 with an empty message.
constexpr std::array<std::pair<int, std::string_view>, 21> kMessages = {{
    {error::kIllegalFunctionCall, "Illegal function call"},
    {error::kOverflow, "Overflow"},
    {error::kOutOfMemory, "Out of memory"},
    {error::kTypeMismatch, "Type mismatch"},
    {error::kOutOfStringSpace, "Out of string space"},
    {error::kDeviceTimeout, "Device timeout"},
    {error::kDeviceFault, "Device fault"},
    {error::kOutOfPaper, "Out of paper"},
    {error::kBadFileNameOrNumber, "Bad file name or number"},
    {error::kFileAlreadyOpen, "File already open"},
    {error::kDeviceIoError, "Device I/O error"},
    {error::kDiskFull, "Disk full"},
    {error::kBadFileName, "Bad file name"},
    {error::kTooManyFiles, "Too many files"},
    {error::kDeviceUnavailable, "Device unavailable"},
    {error::kPermissionDenied, "Permission denied"},
    {error::kDiskNotReady, "Disk not ready"},
    {error::kDiskMediaError, "Disk-media error"},
    {error::kPathFileAccessError, "Path/File access error"},
    {error::kPathNotFound, "Path not found"},
    {error::kUnprintableError, "Unprintable error"},
}};

}  // namespace

std::string_view errorMessage(int code) {
  for (const auto& [known, message] : kMessages) {
    if (known == code) return message;
  }
  return "Unprintable error";
}

std::string callSiteLocation(const std::source_location& where) {
  // Only the file's own name takes part, so the identifier does not depend on the build directory.
  std::string_view path = where.file_name();
  if (const auto slash = path.find_last_of('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : path) {
    // The cast keeps bytes above 127 from being sign-extended into the upper bits, and the
    // unsigned product wraps modulo 2^32 as the hash requires.
    hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  // Folds the 32-bit hash to 16 bits by combining its halves, so both influence the four digits
  // shown.
  const auto group = static_cast<unsigned>((hash >> 16) ^ (hash & 0xFFFFu));
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", group & 0xFFFFu,
                static_cast<unsigned>(where.line()) & 0xFFFFu);
  return text;
}

void raiseRunTimeError(int code, std::source_location where) {
  throw ProgramEnd{ProgramEnd::Reason::RunTimeError, code, callSiteLocation(where)};
}

void endProgram() {
  throw ProgramEnd{ProgramEnd::Reason::Quit, 0, {}};
}

}  // namespace zan::console
