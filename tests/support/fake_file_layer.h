// A scripted file layer for unit tests: it records what each destination was sent, and fails an
// open, a given write or the finish where a test says so.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_layer.h"

namespace zan::testing {

using platform::FileStatus;

// What the file layer saw of one destination.
struct Record {
  std::string path;  // empty for the printer
  std::vector<std::string> writes;
  bool finished = false;
  bool destroyed = false;
  std::string bytes() const {
    std::string all;
    for (const auto& piece : writes) all += piece;
    return all;
  }
};

class FakeFile : public platform::OutputFile {
 public:
  FakeFile(std::shared_ptr<Record> record, std::optional<size_t> failingWrite, FileStatus writeFailure,
           FileStatus finishStatus)
      : record_(std::move(record)),
        failingWrite_(failingWrite),
        writeFailure_(writeFailure),
        finishStatus_(finishStatus) {}
  ~FakeFile() override { record_->destroyed = true; }
  FileStatus write(std::string_view bytes) override {
    if (failingWrite_ && record_->writes.size() == *failingWrite_) return writeFailure_;
    record_->writes.emplace_back(bytes);
    return FileStatus::Ok;
  }
  FileStatus finish() override {
    record_->finished = true;
    return finishStatus_;
  }

 private:
  std::shared_ptr<Record> record_;
  std::optional<size_t> failingWrite_;
  FileStatus writeFailure_;
  FileStatus finishStatus_;
};

class FakeFileLayer : public platform::FileLayer {
 public:
  std::optional<std::string> currentDirectory() override { return current; }
  platform::OpenedFile openForReplacement(const std::string& path) override { return open(path); }
  platform::OpenedFile openPrinter() override { return open(""); }

  std::optional<std::string> current = std::string("/work/reports");
  FileStatus openStatus = FileStatus::Ok;
  std::optional<size_t> failingWrite;
  FileStatus writeFailure = FileStatus::DiskFull;
  FileStatus finishStatus = FileStatus::Ok;
  std::vector<std::shared_ptr<Record>> opened;

 private:
  platform::OpenedFile open(const std::string& path) {
    if (openStatus != FileStatus::Ok) return {nullptr, openStatus};
    auto record = std::make_shared<Record>();
    record->path = path;
    opened.push_back(record);
    return {std::make_unique<FakeFile>(record, failingWrite, writeFailure, finishStatus), FileStatus::Ok};
  }
};

}  // namespace zan::testing
