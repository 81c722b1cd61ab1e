// Error messages, call-site locations and the raising of run-time errors.
#include "console/run_time_error.h"

#include <array>
#include <cstdio>
#include <utility>

namespace zan::console {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 21> kMessages = {{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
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
    hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  const auto group = static_cast<unsigned>((hash >> 16) ^ (hash & 0xFFFFu));
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", group & 0xFFFFu,
                static_cast<unsigned>(where.line()) & 0xFFFFu);
  return text;
}

void raiseRunTimeError(int code, std::source_location where) {
  throw ProgramEnd{ProgramEnd::Reason::RunTimeError, code, callSiteLocation(where)};
}

}  // namespace zan::console
