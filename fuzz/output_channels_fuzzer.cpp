// The output channels over an in-memory file layer, driven by a sequence of opens, writes, closes
// and injected failures: a refused name never reaches the file layer, and every destination gets
// exactly the bytes written, in 512-byte pieces for a disk file and at once for the printer.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/dos_name.h"
#include "console/output_channels.h"
#include "console/run_time_error.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/fake_file_layer.h"
#include "tests/support/raised.h"

namespace {

using zan::console::OutputChannels;
using zan::console::ProgramEnd;
using zan::fuzz::require;
using zan::testing::FakeFileLayer;
using zan::testing::Operation;
using Destination = zan::testing::Record;
using zan::platform::FileStatus;
namespace error = zan::console::error;

// Turns the fuzz input into operations and runs each one both on the real channels and on a simple
// model, then requires the two to agree. Reader supplies the bytes; Harness::run picks an
// operation, and open, write and close work out the expected error and output from model_. The
// file layer records what reached it, and pending_ remembers injected failures so that struck can
// tell which call met one. When the input runs out, finishAll closes everything and checks how
// each destination was left.
constexpr size_t kPiece = OutputChannels::kDiskBufferBytes;
constexpr int kFirst = OutputChannels::kFirstChannel;
constexpr int kLast = OutputChannels::kLastChannel;

// Names that meet each other on the same file, the printer, and the refusals.
constexpr std::array<std::string_view, 18> kNames = {
    "Northlan.ZAN",
    "NORTHLAN.ZAN",
    "northlan.zan",
    "C:Northlan.ZAN",
    ".\\Northlan.ZAN",
    "Sub\\..\\Northlan.ZAN",
    "\\home\\zan\\reports\\NORTHLAN.ZAN",
    "Prn",
    "prn",
    "sub/prn",
    ".ZAN",
    "A.B.ZAN",
    "C:\\X",
    "D:X",
    "..\\..",
    "My Emp.ZAN",
    "",
    "..\\..\\..\\..\\X.ZAN",
};

// The first entry is where each run starts. The nullopt entry makes name resolution work without a
// current directory.
const std::array<std::optional<std::string>, 4> kCurrentDirectories = {
    std::string("/home/zan/reports"), std::string("/"), std::nullopt, std::string("/home/zan/reports/SUB")};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool atEnd() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t int32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | byte();
    return static_cast<int32_t>(value);
  }
  // Points into the input: an allocation for every operation would cost more than the operation.
  std::string_view text(size_t length) {
    const size_t taken = atEnd() ? 0 : std::min(length, size_ - at_);
    const std::string_view bytes(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool isChannelNumber(int channel) {
  return channel >= kFirst && channel <= kLast;
}

// What the channels should be doing, kept beside them.
struct ModelChannel {
  bool open = false;
  bool printer = false;
  std::string path;
  std::shared_ptr<Destination> destination;
  std::string expected;  // every byte that should have reached or will reach the destination
  // The destination's writes already found to hold the start of `expected`, and their bytes; a
  // destination only ever grows by another write.
  size_t checkedWrites = 0;
  size_t checkedBytes = 0;
};

class Harness {
 public:
  Harness() : channels_(files_) { files_.current = kCurrentDirectories[0]; }

  // An input is a list of operations, each a byte (its value modulo 8) and its operands:
  //   0 directory: the current directory becomes one of kCurrentDirectories (a byte)
  //   1, 2 open: a number (see channelNumber) and a name (see nameFrom)
  //   3 text: a number, a length byte and that many bytes to write
  //   4 blanks: a number, four bytes of a count and a shift (a byte) applied to it
  //   5 line end: a number
  //   6 close: a number
  //   7 failure: the operation to fail next (a byte: open, write, finish) and its status (a byte)
  // Zero bytes, which mutations insert in runs, are the cheapest operation.
  //
  // A refusal is an exception, by far the dearest thing an operation does, and the fuzzer keeps
  // inputs that refuse more and more often (each count of an edge's hits is a feature of its own)
  // although the hundredth refusal of an input checks nothing the first few did not. So past
  // kRefusalBudget refusals, an operation the model knows can only be refused is skipped, and so
  // is every failure to inject; refusals in every state stay within reach of shorter inputs.
  void run(Reader& reader) {
    while (!reader.atEnd()) {
      int channel = 0;
      switch (reader.byte() % 8) {
        case 0:
          files_.current = kCurrentDirectories[reader.byte() % kCurrentDirectories.size()];
          break;
        case 1:
        case 2:
          channel = open(reader);
          break;
        case 3: {
          const std::optional<int> number = channelNumber(reader, false);
          const std::string_view text = reader.text(reader.byte());
          if (!number) break;
          channel = *number;
          write(channel, text, [&] { channels_.writeText(channel, text); });
          break;
        }
        case 4: {
          const std::optional<int> number = channelNumber(reader, false);
          const int32_t count = reader.int32() >> (reader.byte() % 32);
          if (!number) break;
          channel = *number;
          static const std::string kBlanks(254, ' ');
          const std::string_view blanks(kBlanks.data(), count < 0 ? 0 : static_cast<size_t>(count % 255));
          write(channel, blanks, [&] { channels_.writeBlanks(channel, count); });
          break;
        }
        case 5:
          if (const std::optional<int> number = channelNumber(reader, false)) {
            channel = *number;
            write(channel, "\r\n", [&] { channels_.writeLineEnd(channel); });
          }
          break;
        case 6:
          if (const std::optional<int> number = channelNumber(reader, false)) {
            channel = *number;
            close(channel);
          }
          break;
        case 7: {
          const auto operation = static_cast<Operation>(reader.byte() % 3);
          const auto status = static_cast<FileStatus>(1 + reader.byte() % 14);
          if (refusalsSpent()) break;
          files_.failNext(operation, status);
          pending_[static_cast<size_t>(operation)] = status;
          break;
        }
      }
      // Only the number an operation names can change; finishAll looks at all of them.
      require(channels_.isOpen(channel) == (model(channel) && model(channel)->open),
              "a number is bound exactly while its channel is open");
    }
    finishAll();
  }

 private:
  static constexpr int kRefusalBudget = 32;

  [[nodiscard]] bool refusalsSpent() const { return refusals_ >= kRefusalBudget; }

  // The run-time error code an action raised, if it raised one.
  template <typename Action>
  std::optional<int> raisedCode(Action&& action) {
    const std::optional<ProgramEnd> end = zan::testing::raised(action);
    if (!end) return std::nullopt;
    require(end->reason == ProgramEnd::Reason::RunTimeError, "a channel ends the program only by an error");
    require(end->errorCode != 0, "a run-time error has a code");
    ++refusals_;
    return end->errorCode;
  }

  // The number an operation names. Bytes 245 to 247 name 1 to 3 whatever their state, and the
  // last eight the odd numbers, until the refusals are spent. Every other byte names the lowest of
  // 1 to 3 that suits the operation (free for an open, bound for the rest), or nothing when none
  // does, and the operation is then skipped: refusals for the number alone are what the named
  // numbers are for.
  std::optional<int> channelNumber(Reader& reader, bool forOpen) {
    constexpr std::array<int, 8> kOdd = {0, -1, 4, kLast - 1, kLast, kLast + 1, INT_MIN, INT_MAX};
    const uint8_t b = reader.byte();
    if (b >= 245 && !refusalsSpent()) return b >= 248 ? kOdd[b - 248] : 1 + (b - 245);
    for (int channel = 1; channel <= 3; ++channel) {
      if (model(channel)->open != forOpen) return channel;
    }
    return std::nullopt;
  }

  // Bytes below kNames.size() name one of kNames; the others up to 127 a file of its own (F1.ZAN,
  // F2.ZAN, …; in the root directory when the byte is odd), which meets no other name of the input
  // but bytes of its own may; from 128 the name is the bytes that follow (a length byte, then up
  // to 63 bytes).
  std::string_view nameFrom(Reader& reader) {
    const uint8_t b = reader.byte();
    if (b < kNames.size()) return kNames[b];
    if (b < 128) {
      // Made in one buffer, which holds it until the next name is read.
      freshName_.assign(b % 2 == 1 ? "\\F" : "F");
      freshName_ += std::to_string(++freshNames_);
      freshName_ += ".ZAN";
      return freshName_;
    }
    return reader.text(reader.byte() % 64);
  }

  // The failure injected for `operation` if it struck during the last call, forgotten once told.
  std::optional<FileStatus> struck(Operation operation) {
    // A failure has struck when it was injected here and the layer no longer holds it. One that no
    // call has reached yet stays for a later operation.
    auto& pending = pending_[static_cast<size_t>(operation)];
    if (!pending || files_.failurePending(operation)) return std::nullopt;
    return std::exchange(pending, std::nullopt);
  }

  bool openElsewhere(const std::string& path) const {
    return std::any_of(model_.begin(), model_.end(), [&](const auto& entry) {
      return entry.second.open && !entry.second.printer && entry.second.path == path;
    });
  }

  ModelChannel* model(int channel) { return isChannelNumber(channel) ? &model_[channel] : nullptr; }

  // Returns the number it tried to open (0 when it was skipped).
  int open(Reader& reader) {
    const std::optional<int> number = channelNumber(reader, true);
    const std::string_view name = nameFrom(reader);
    if (!number) return 0;
    const int channel = *number;
    ModelChannel* bound = model(channel);

    // What the model expects, worked out before the open: a refusal and why, or the resolved name.
    std::optional<int> refusal;
    const char* why = nullptr;
    zan::console::DosNameResolution resolution;
    if (name.empty() || !bound) {
      refusal = error::kBadFileNameOrNumber;
      why = "an empty name or a channel number out of range is a bad file name or number";
    } else if (bound->open) {
      refusal = error::kFileAlreadyOpen;
      why = "a bound number is already open";
    } else {
      resolution = zan::console::resolveDosName(name, files_.current);
      if (resolution.errorCode != 0) {
        refusal = resolution.errorCode;
        why = "a name that resolveDosName refuses raises the refusal's error";
      } else if (!resolution.name.printer && openElsewhere(resolution.name.hostPath)) {
        refusal = error::kFileAlreadyOpen;
        why = "a disk file open on another channel is already open";
      }
    }
    if (refusal && refusalsSpent()) return 0;

    const size_t requestsBefore = files_.requests.size();
    const std::optional<int> code = raisedCode([&] { channels_.openForOutput(name, channel); });
    const size_t newRequests = files_.requests.size() - requestsBefore;
    if (refusal) {
      require(newRequests == 0, "a refused open never reaches the file layer");
      require(code == refusal, why);
      return channel;
    }
    const bool printer = resolution.name.printer;
    require(newRequests == 1, "an accepted name reaches the file layer once");
    const std::shared_ptr<Destination>& destination = files_.requests.back();
    require(destination->printer == printer, "the printer is opened as the printer");
    require(destination->path == resolution.name.hostPath, "a disk file is opened at its resolved path");
    if (const auto failure = struck(Operation::Open)) {
      require(code == zan::console::fileStatusErrorCode(*failure), "a failed open raises its error");
      return channel;
    }
    require(!code.has_value(), "an open the file layer grants succeeds");
    *bound = ModelChannel{true, printer, resolution.name.hostPath, destination, {}};
    return channel;
  }

  template <typename Action>
  void write(int channel, std::string_view bytes, Action action) {
    ModelChannel* bound = model(channel);
    const std::optional<int> code = raisedCode(action);
    if (!bound || !bound->open) {
      require(code == error::kBadFileNameOrNumber, "a write to a free number is a bad file number");
      return;
    }
    if (const auto failure = struck(Operation::Write)) {
      require(code == zan::console::fileStatusErrorCode(*failure), "a failed write raises its error");
      require(!channels_.isOpen(channel), "a failed write frees the number");
      *bound = ModelChannel{};
      return;
    }
    require(!code.has_value(), "a write the file layer takes succeeds");
    if (bound->printer) {
      for (const char c : bytes) {
        if (c != 26) bound->expected += c;
      }
    } else {
      bound->expected += bytes;
    }
    // Only the writes since the last check are compared, so that a long output costs no more
    // than its length.
    const Destination& destination = *bound->destination;
    bool matches = true;  // the writes hold the start of what was written
    for (; bound->checkedWrites < destination.writes.size(); ++bound->checkedWrites) {
      const std::string& piece = destination.writes[bound->checkedWrites];
      if (!bound->printer) require(piece.size() == kPiece, "disk output goes out in 512-byte pieces");
      matches = matches && bound->checkedBytes <= bound->expected.size() &&
                bound->expected.compare(bound->checkedBytes, piece.size(), piece) == 0;
      bound->checkedBytes += piece.size();
    }
    if (bound->printer) {
      require(matches && bound->checkedBytes == bound->expected.size(),
              "every byte reaches the printer by the end of its write");
    } else {
      require(matches && bound->checkedBytes == bound->expected.size() / kPiece * kPiece,
              "a disk file receives each full piece of what was written");
    }
  }

  void close(int channel) {
    ModelChannel* bound = model(channel);
    const std::optional<int> code = raisedCode([&] { channels_.closeChannel(channel); });
    if (!bound || !bound->open) {
      require(!code.has_value(), "closing a free number does nothing");
      return;
    }
    const Destination& destination = *bound->destination;
    // Closing may write the last piece before it finishes. If that write fails, its error is the
    // one raised and finish must not follow, so an armed finish failure stays pending.
    const auto writeFailure = struck(Operation::Write);
    const auto finishFailure = struck(Operation::Finish);
    if (writeFailure || finishFailure) {
      require(code == zan::console::fileStatusErrorCode(writeFailure ? *writeFailure : *finishFailure),
              "a failed close raises its error");
      require(!writeFailure || !destination.finished, "a file whose last piece failed is not finished");
    } else {
      require(!code.has_value(), "a close the file layer takes succeeds");
      require(destination.finished, "closing finishes the destination");
      require(destination.bytes() == bound->expected, "a destination holds exactly what was written");
      for (size_t i = 0; i < destination.writes.size(); ++i) {
        const size_t piece = destination.writes[i].size();
        require(piece > 0, "no write is empty");
        if (!bound->printer) {
          // 1300 bytes go out as 512, 512 and 276. Exactly 1024 go out as two pieces, with no
          // empty one after them.
          require(i + 1 == destination.writes.size() ? piece <= kPiece : piece == kPiece,
                  "a disk file is written in 512-byte pieces and one last piece");
        }
      }
    }
    require(!channels_.isOpen(channel), "closing frees the number");
    *bound = ModelChannel{};
  }

  void checkBindings() {
    for (int channel = kFirst; channel <= kLast; ++channel) {
      require(channels_.isOpen(channel) == (model_.contains(channel) && model_.at(channel).open),
              "a number is bound exactly while its channel is open");
    }
    for (const int channel : {0, -1, kLast + 1, INT_MIN, INT_MAX}) {
      require(!channels_.isOpen(channel), "a number out of range is never bound");
    }
  }

  // The end of the program: printers are finished, unfinished saves abandoned.
  void finishAll() {
    const std::optional<int> code = raisedCode([&] { channels_.closeAll(); });
    require(!code.has_value(), "closing every channel raises nothing");
    for (auto& [number, bound] : model_) {
      if (!bound.open) continue;
      require(bound.destination->destroyed, "the end lets go of every destination");
      require(bound.destination->finished == bound.printer,
              "the end finishes the printer and abandons a disk file");
      bound = ModelChannel{};
    }
    checkBindings();
  }

  FakeFileLayer files_;
  OutputChannels channels_;
  // Only the numbers an input has named: a table of every number would be cleared for each input.
  std::map<int, ModelChannel> model_;
  std::array<std::optional<FileStatus>, 3> pending_{};
  int freshNames_ = 0;
  std::string freshName_;
  int refusals_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader reader(data, size);
  // Each input gets its own harness, so no open channel or armed failure carries over from the one
  // before.
  auto harness = std::make_unique<Harness>();
  harness->run(reader);
  return 0;
}
