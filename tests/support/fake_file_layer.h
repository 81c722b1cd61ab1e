// The file layer in memory, for the unit tests and the output channels fuzzer: it records every
// destination asked for, what each was sent and how it ended, and fails an open, a write or the
// finish where a test says so. Misuse of a handle (a write or a finish after a failure or after
// finish) aborts, since the output channels promise never to do it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_layer.h"

namespace zan::testing {

using platform::FileStatus;

// What the file layer saw of one request to open a destination.
struct Record {
  bool printer = false;
  std::string path;  // empty for the printer
  std::vector<std::string> writes;
  bool failed = false;  // a write or the finish was made to fail
  bool finished = false;
  bool destroyed = false;
  std::string bytes() const {
    std::string all;
    for (const auto& piece : writes) all += piece;
    return all;
  }
};

// The file-layer operation a one-time failure strikes.
enum class Operation { Open, Write, Finish };

class FakeFileLayer : public platform::FileLayer {
 public:
  std::optional<std::string> currentDirectory() override { return current; }
  bool hasDrives() const override { return realDrives; }
  std::optional<std::string> currentDirectoryOn(char drive) override {
    const auto found = driveDirectories.find(drive);
    if (found == driveDirectories.end()) return std::nullopt;
    return found->second;
  }
  platform::OpenedFile openForReplacement(const std::string& path) override { return open(false, path); }
  platform::OpenedFile openPrinter() override { return open(true, ""); }

  // The next `operation`, on any destination, fails with `status`; the settings below still hold.
  void failNext(Operation operation, FileStatus status) { pending(operation) = status; }
  // True while a failure set by failNext for `operation` has not struck yet.
  bool failurePending(Operation operation) { return pending(operation).has_value(); }

  std::optional<std::string> current = std::string("/work/reports");
  // Drives are real while this is set; then each drive's current directory is in the map.
  bool realDrives = false;
  std::map<char, std::string> driveDirectories;
  // Every open fails with this while it is not Ok.
  FileStatus openStatus = FileStatus::Ok;
  // A file opened while these are set fails its write with this index (from 0), and its finish.
  std::optional<size_t> failingWrite;
  FileStatus writeFailure = FileStatus::DiskFull;
  FileStatus finishStatus = FileStatus::Ok;
  // The destinations granted, in order; `requests` also holds those whose open failed.
  std::vector<std::shared_ptr<Record>> opened;
  std::vector<std::shared_ptr<Record>> requests;

 private:
  static void expect(bool holds, const char* contract) {
    if (holds) return;
    std::fprintf(stderr, "file layer misused: %s\n", contract);
    std::abort();
  }

  class File : public platform::OutputFile {
   public:
    File(FakeFileLayer& layer, std::shared_ptr<Record> record)
        : layer_(layer),
          record_(std::move(record)),
          failingWrite_(layer.failingWrite),
          writeFailure_(layer.writeFailure),
          finishStatus_(layer.finishStatus) {}
    ~File() override { record_->destroyed = true; }
    FileStatus write(std::string_view bytes) override {
      expect(!record_->failed, "no write follows a failure");
      expect(!record_->finished, "no write follows finish");
      std::optional<FileStatus> failure = layer_.take(Operation::Write);
      if (!failure && failingWrite_ && record_->writes.size() == *failingWrite_) failure = writeFailure_;
      if (failure) {
        record_->failed = true;
        return *failure;
      }
      record_->writes.emplace_back(bytes);
      return FileStatus::Ok;
    }
    FileStatus finish() override {
      expect(!record_->failed, "no finish follows a failure");
      expect(!record_->finished, "finish is called once");
      record_->finished = true;
      const FileStatus status = layer_.take(Operation::Finish).value_or(finishStatus_);
      if (status != FileStatus::Ok) record_->failed = true;
      return status;
    }

   private:
    FakeFileLayer& layer_;
    std::shared_ptr<Record> record_;
    std::optional<size_t> failingWrite_;
    FileStatus writeFailure_;
    FileStatus finishStatus_;
  };

  std::optional<FileStatus>& pending(Operation operation) { return pending_[static_cast<size_t>(operation)]; }
  std::optional<FileStatus> take(Operation operation) {
    return std::exchange(pending(operation), std::nullopt);
  }

  platform::OpenedFile open(bool printer, const std::string& path) {
    auto record = std::make_shared<Record>();
    record->printer = printer;
    record->path = path;
    requests.push_back(record);
    const FileStatus status = take(Operation::Open).value_or(openStatus);
    if (status != FileStatus::Ok) return {nullptr, status};
    opened.push_back(record);
    return {std::make_unique<File>(*this, record), FileStatus::Ok};
  }

  std::optional<FileStatus> pending_[3];
};

}  // namespace zan::testing
