// Names as the output channels take them, resolved DOS-style onto the host's file system: drive,
// "\" or "/" separators, "." and "..", upper-casing, the refused characters, and the printer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zan::console {

/// What a name opened for output names.
struct DosName {
  /// True for the printer ("PRN" in any letter case, in any directory); no file is involved.
  bool printer = false;
  /// For a disk file: its absolute host path, "/"-separated, with "." and ".." resolved; the
  /// name's own components upper-cased (a–z only) and turned from code page 437 into UTF-8. Where
  /// drives are real it begins with its root ("D:/REPORTS/A.ZAN", "//SERVER/SHARE/A.ZAN").
  std::string hostPath;
};

/// How the host's file system is rooted. Without real drives (POSIX) it has one root, "/", which
/// is drive C:, the only drive. With them (Windows) every drive is a root of its own, and so is a
/// network share ("//server/share"); each host path, the current directory's too, begins with its
/// root, and each drive has a current directory of its own.
struct HostDrives {
  bool real = false;
  /// Where drives are real: the current directory of a drive ('A'–'Z'), as a host path ("D:/WORK");
  /// nothing when it cannot be told.
  std::function<std::optional<std::string>(char drive)> currentDirectoryOf;
};

/// A resolved name, or the run-time error code that refuses it (0 when it was resolved).
struct DosNameResolution {
  int errorCode = 0;
  DosName name;
};

/// Resolves `name` against the current directory `currentDirectory` (an absolute host path;
/// nothing when it cannot be told, so that only names from the root resolve) on a file system
/// rooted as `drives` says. A name without a drive is on the current directory's drive; where
/// drives are real, a relative name on another drive is relative to that drive's current directory,
/// and without a current directory no name resolves but one from a drive's root. Refusals:
/// an empty name is "Bad file name or number"; a byte below 32, one of `"+,;<=>[]|*?`, a colon
/// other than a drive's, an empty component (a doubled or final separator, a bare drive), a
/// component with a second "." or beginning with "." other than "." and ".." are "Bad file name";
/// a drive other than C: where drives are not real, a path that climbs above its root, or a
/// relative name without a current directory is "Path not found".
DosNameResolution resolveDosName(std::string_view name, const std::optional<std::string>& currentDirectory,
                                 const HostDrives& drives = {});

}  // namespace zan::console
