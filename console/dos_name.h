// Names as the output channels take them, resolved DOS-style onto the host's file system: drive,
// "\" or "/" separators, "." and "..", upper-casing, the refused characters, and the printer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zan::console {

/// What a name opened for output names.
struct DosName {
  /// True for the printer ("PRN" in any letter case, in any directory); no file is involved.
  bool printer = false;
  /// For a disk file: its absolute host path, "/"-separated, with "." and ".." resolved; the
  /// name's own components upper-cased (a–z only) and turned from code page 437 into UTF-8.
  std::string hostPath;
};

/// A resolved name, or the run-time error code that refuses it (0 when it was resolved).
struct DosNameResolution {
  int errorCode = 0;
  DosName name;
};

/// Resolves `name` against the current directory `currentDirectory` (an absolute host path;
/// nothing when it cannot be told, so that only names from the root resolve). Refusals:
/// an empty name is "Bad file name or number"; a byte below 32, one of `"+,;<=>[]|*?`, a colon
/// other than a drive's, an empty component (a doubled or final separator, a bare drive), a
/// component with a second "." or beginning with "." other than "." and ".." are "Bad file name";
/// a drive other than C:, a path that climbs above the root, or a relative name without a
/// current directory is "Path not found".
DosNameResolution resolveDosName(std::string_view name, const std::optional<std::string>& currentDirectory);

}  // namespace zan::console
