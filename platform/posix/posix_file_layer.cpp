// The POSIX file layer: the current directory, replacement files and the printer.
#include "platform/posix/posix_file_layer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/printer.h"
#include "platform/posix/replacement_file.h"

namespace zan::platform::posix {

PosixFileLayer::PosixFileLayer(std::optional<std::string> printerSetting, DescriptorWait* printerWait)
    : printerSetting_(std::move(printerSetting)), printerWait_(printerWait) {}

PosixFileLayer PosixFileLayer::fromEnvironment(DescriptorWait* printerWait) {
  const char* setting = std::getenv("ZAN_PRINTER");
  // An unset variable stays distinct from an empty one: unset selects the spooler, while an empty
  // value means no printer.
  return PosixFileLayer(setting ? std::optional<std::string>(setting) : std::nullopt, printerWait);
}

std::optional<std::string> PosixFileLayer::currentDirectory() {
  std::vector<char> buffer(256);
  // ERANGE means the path and its terminating null did not fit, so a 300-byte path fails at 256
  // and succeeds at 512. Other failures end the loop without a directory.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

OpenedFile PosixFileLayer::openForReplacement(const std::string& path) {
  return openReplacementFile(path);
}

OpenedFile PosixFileLayer::openPrinter() {
  // The opened printer keeps a reference to this wait, so the layer, which owns plainWait_, must
  // outlive it.
  return openPrinterAt(
      printerDestination(printerSetting_ ? std::optional<std::string_view>(*printerSetting_) : std::nullopt),
      printerWait_ != nullptr ? *printerWait_ : plainWait_);
}

}  // namespace zan::platform::posix
