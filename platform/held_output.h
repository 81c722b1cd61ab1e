// A destination that takes everything written at once, when it is finished: the spooler, which
// needs the report's title before it starts, and the page's downloads and print views.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_layer.h"

namespace zan::platform {

/// Holds what is written until `finish`, which hands it over whole through `deliver`. Destroyed
/// unfinished, it hands over nothing. Writes after `finish`, and a second `finish`, are refused.
class HeldOutput : public OutputFile {
 public:
  FileStatus write(std::string_view bytes) override {
    if (finished_) return FileStatus::DeviceIoError;
    held_ += bytes;
    return FileStatus::Ok;
  }

  FileStatus finish() override {
    if (finished_) return FileStatus::DeviceIoError;
    finished_ = true;
    return deliver(held_);
  }

 protected:
  /// Hands over everything written; the outcome is the finish's.
  virtual FileStatus deliver(const std::string& bytes) = 0;

 private:
  std::string held_;
  bool finished_ = false;
};

}  // namespace zan::platform
