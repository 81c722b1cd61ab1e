// The in-memory file layer: handles that record into their destination and check they are used as
// the file layer's contract says.
#include "fuzz/memory_file_layer.h"

#include <utility>

#include "fuzz/fuzz_check.h"

namespace zan::fuzz {

// Keeps one shared record per open request, so a caller can still read what happened after the
// handle is gone. An open adds the record to requests_ and, unless a failure is armed, hands out a
// File that writes into the same record. failNext arms one slot per operation, and the next open,
// write or finish of that kind empties it through takeFailure. Handles consult the layer's slots
// on each call, so the layer must outlive them.
std::string Destination::bytes() const {
  std::string all;
  for (const auto& piece : writes) all += piece;
  return all;
}

class MemoryFileLayer::File : public platform::OutputFile {
 public:
  File(MemoryFileLayer& layer, std::shared_ptr<Destination> destination)
      : layer_(layer), destination_(std::move(destination)) {}
  ~File() override { destination_->destroyed = true; }

  platform::FileStatus write(std::string_view bytes) override {
    require(!destination_->failed, "no write follows a failure");
    require(!destination_->finished, "no write follows finish");
    // The misuse checks come first, so a forbidden write aborts even when a failure is armed. A
    // failed write leaves its bytes out of the record.
    if (const auto failure = layer_.takeFailure(Operation::Write)) {
      destination_->failed = true;
      return *failure;
    }
    destination_->writes.emplace_back(bytes);
    return platform::FileStatus::Ok;
  }

  platform::FileStatus finish() override {
    require(!destination_->failed, "no finish follows a failure");
    require(!destination_->finished, "finish is called once");
    // Set before the failure is taken, so a finish that fails leaves both finished and failed
    // true.
    destination_->finished = true;
    if (const auto failure = layer_.takeFailure(Operation::Finish)) {
      destination_->failed = true;
      return *failure;
    }
    return platform::FileStatus::Ok;
  }

 private:
  MemoryFileLayer& layer_;
  std::shared_ptr<Destination> destination_;
};

MemoryFileLayer::MemoryFileLayer(std::optional<std::string> currentDirectory)
    : currentDirectory_(std::move(currentDirectory)) {}

std::optional<std::string> MemoryFileLayer::currentDirectory() {
  return currentDirectory_;
}

platform::OpenedFile MemoryFileLayer::openForReplacement(const std::string& path) {
  return open(false, path);
}

platform::OpenedFile MemoryFileLayer::openPrinter() {
  return open(true, {});
}

void MemoryFileLayer::setCurrentDirectory(std::optional<std::string> directory) {
  currentDirectory_ = std::move(directory);
}

// Each operation has a single slot: arming it again before it strikes replaces the earlier status.
void MemoryFileLayer::failNext(Operation operation, platform::FileStatus status) {
  switch (operation) {
    case Operation::Open:
      openFailure_ = status;
      break;
    case Operation::Write:
      writeFailure_ = status;
      break;
    case Operation::Finish:
      finishFailure_ = status;
      break;
  }
}

bool MemoryFileLayer::failurePending(Operation operation) const {
  switch (operation) {
    case Operation::Open:
      return openFailure_.has_value();
    case Operation::Write:
      return writeFailure_.has_value();
    case Operation::Finish:
      return finishFailure_.has_value();
  }
  return false;
}

std::optional<platform::FileStatus> MemoryFileLayer::takeFailure(Operation operation) {
  // This must be a reference, so that the exchange below empties the member itself and the failure
  // strikes once only.
  std::optional<platform::FileStatus>& pending = operation == Operation::Open    ? openFailure_
                                                 : operation == Operation::Write ? writeFailure_
                                                                                 : finishFailure_;
  return std::exchange(pending, std::nullopt);
}

platform::OpenedFile MemoryFileLayer::open(bool printer, const std::string& path) {
  auto destination = std::make_shared<Destination>();
  destination->printer = printer;
  destination->path = path;
  // Recorded before the failure check, so a refused open still counts as a request, with opened
  // left false.
  requests_.push_back(destination);
  if (const auto failure = takeFailure(Operation::Open)) return {nullptr, *failure};
  destination->opened = true;
  return {std::make_unique<File>(*this, destination), platform::FileStatus::Ok};
}

}  // namespace zan::fuzz
