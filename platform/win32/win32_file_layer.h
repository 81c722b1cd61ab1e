// The file layer on Windows: atomic replacement of report files on paths with real drives.
#pragma once

#include <optional>
#include <string>

#include "platform/file_layer.h"

namespace zan::platform::win32 {

/// The Windows form of the host path `path` ("C:/REPORTS/A.ZAN", "//SERVER/SHARE/A.ZAN", UTF-8):
/// "\" separators, UTF-16, and the "\\?\" prefix where the path is too long for the ordinary form;
/// nothing when `path` is not an absolute host path or not valid UTF-8.
std::optional<std::wstring> windowsPath(const std::string& path);

/// A Windows path as a host path ("C:\Users" is "C:/Users"), the "\\?\" prefix taken away.
std::string hostPath(std::wstring_view path);

class Win32FileLayer final : public FileLayer {
 public:
  /// The process's current directory, as GetCurrentDirectoryW tells it.
  std::optional<std::string> currentDirectory() override;
  bool hasDrives() const override { return true; }
  /// The current directory of `drive`, as GetFullPathNameW tells "X:".
  std::optional<std::string> currentDirectoryOn(char drive) override;
  /// Writes the new contents to a temporary file beside the old one, named as the file layer
  /// names them (".zan-", eight lower-case hexadecimal digits, ".tmp"; never made from `path`),
  /// which at `finish` is flushed (FlushFileBuffers) and moved over the old file (MoveFileExW,
  /// replacing it, written through). A replaced file keeps its hidden, system and archive
  /// attributes. A read-only file, a directory or a device is refused as AccessDenied before
  /// anything is made. Once a save is in place, the temporary files that earlier saves killed
  /// before their end left in the directory, and that no running save holds open, are removed.
  OpenedFile openForReplacement(const std::string& path) override;
  /// No Windows printer yet: DeviceUnavailable, as where no printer is configured.
  OpenedFile openPrinter() override;
};

}  // namespace zan::platform::win32
