// The file layer on a POSIX system: atomic replacement of report files and the configured printer.
#pragma once

#include <optional>
#include <string>

#include "platform/file_layer.h"

namespace zan::platform {

class PosixFileLayer final : public FileLayer {
 public:
  /// A file layer whose printer is the destination `printerSetting` names, read as the value of
  /// ZAN_PRINTER is (nothing: unset).
  explicit PosixFileLayer(std::optional<std::string> printerSetting);

  /// A file layer whose printer is named by the environment variable ZAN_PRINTER.
  static PosixFileLayer fromEnvironment();

  std::optional<std::string> currentDirectory() override;
  OpenedFile openForReplacement(const std::string& path) override;
  OpenedFile openPrinter() override;

 private:
  std::optional<std::string> printerSetting_;
};

}  // namespace zan::platform
