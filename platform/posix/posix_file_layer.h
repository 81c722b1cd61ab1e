// The file layer on a POSIX system: atomic replacement of report files and the configured printer.
#pragma once

#include <optional>
#include <string>

#include "platform/file_layer.h"
#include "platform/posix/descriptor_wait.h"

namespace zan::platform::posix {

class PosixFileLayer final : public FileLayer {
 public:
  /// A file layer whose printer is the destination `printerSetting` names, read as the value of
  /// ZAN_PRINTER is (nothing: unset). The printer waits through `printerWait` (not owned); without
  /// one, through a plain poll that no request to end the program interrupts.
  explicit PosixFileLayer(std::optional<std::string> printerSetting, DescriptorWait* printerWait = nullptr);

  /// A file layer whose printer is named by the environment variable ZAN_PRINTER.
  static PosixFileLayer fromEnvironment(DescriptorWait* printerWait = nullptr);

  /// The process's current directory, as getcwd tells it.
  std::optional<std::string> currentDirectory() override;
  /// Replaces the file through a temporary file beside it (see openReplacementFile).
  OpenedFile openForReplacement(const std::string& path) override;
  /// Opens the destination the printer setting names (see openPrinterAt).
  OpenedFile openPrinter() override;

 private:
  std::optional<std::string> printerSetting_;
  DescriptorWait* printerWait_ = nullptr;
  PollWait plainWait_;
};

}  // namespace zan::platform::posix
