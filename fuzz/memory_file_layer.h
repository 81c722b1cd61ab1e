// A file layer in memory for the output channels fuzzer: it records every destination it is asked
// to open, every write and how each ended, and fails the operations it is told to fail.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_layer.h"

namespace zan::fuzz {

/// What the file layer saw of one request to open a destination.
struct Destination {
  bool printer = false;
  std::string path;                 ///< the host path asked for; empty for the printer
  bool opened = false;              ///< false when the open was made to fail
  std::vector<std::string> writes;  ///< every write that succeeded, in order
  bool failed = false;              ///< a write or the finish was made to fail
  bool finished = false;            ///< finish was called
  bool destroyed = false;           ///< the handle was let go of

  /// Everything written, in one piece.
  [[nodiscard]] std::string bytes() const;
};

/// The file-layer operation an injected failure strikes.
enum class Operation { Open, Write, Finish };

/// Files in memory. Misuse of a handle (a write after a failure or after finish, a second
/// finish) aborts, since the output channels promise never to do it.
class MemoryFileLayer : public platform::FileLayer {
 public:
  /// Files under the current directory `currentDirectory`.
  explicit MemoryFileLayer(std::optional<std::string> currentDirectory);

  std::optional<std::string> currentDirectory() override;
  platform::OpenedFile openForReplacement(const std::string& path) override;
  platform::OpenedFile openPrinter() override;

  /// From now on the current directory is `directory`.
  void setCurrentDirectory(std::optional<std::string> directory);
  /// The next `operation`, on any destination, fails with `status` (not Ok).
  void failNext(Operation operation, platform::FileStatus status);
  /// True while a failure injected for `operation` has not struck yet.
  [[nodiscard]] bool failurePending(Operation operation) const;

  /// Every open request so far, in order.
  [[nodiscard]] const std::vector<std::shared_ptr<Destination>>& requests() const { return requests_; }

 private:
  class File;
  std::optional<platform::FileStatus> takeFailure(Operation operation);
  platform::OpenedFile open(bool printer, const std::string& path);

  std::optional<std::string> currentDirectory_;
  std::optional<platform::FileStatus> openFailure_;
  std::optional<platform::FileStatus> writeFailure_;
  std::optional<platform::FileStatus> finishFailure_;
  std::vector<std::shared_ptr<Destination>> requests_;
};

}  // namespace zan::fuzz
