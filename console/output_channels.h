// The numbered output channels: each is bound to the printer or to a disk file being replaced,
// collects disk output in a 512-byte buffer, and raises a run-time error when the file layer fails.
// A request to end the program that cuts a file-layer operation short (a print waiting for its
// printer) ends the program as a closed window does, with the destination abandoned.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "console/channel_output.h"
#include "platform/file_layer.h"

namespace zan::console {

class OutputChannels : public ChannelOutput {
 public:
  /// The lowest and highest channel numbers.
  static constexpr int kFirstChannel = 1;
  static constexpr int kLastChannel = 255;
  /// The size of a disk file's buffer; disk output is written out in pieces of this size.
  static constexpr size_t kDiskBufferBytes = 512;

  /// Channels whose destinations `files` opens; every number is free.
  explicit OutputChannels(platform::FileLayer& files);
  OutputChannels(const OutputChannels&) = delete;
  OutputChannels& operator=(const OutputChannels&) = delete;
  /// Abandons whatever is still open: a disk file being replaced keeps its old contents.
  ~OutputChannels() override;

  /// Binds `channel` (1–255) to `name`: "PRN" in any letter case and directory is the printer, any
  /// other name a disk file, resolved as resolveDosName says, that will hold exactly what is written.
  /// Raises "Bad file name or number" for an empty name or a number out of range, "File already
  /// open" for a bound number or a disk file open on another channel, the refusals of
  /// resolveDosName, and the file layer's failures. Failures later on this channel are reported at
  /// `where` too.
  void openForOutput(std::string_view name, int channel,
                     std::source_location where = std::source_location::current());

  /// Writes the text's bytes; the printer drops byte 26. An unbound number raises "Bad file name
  /// or number"; a failing destination raises its error and frees the number.
  void writeText(int channel, std::string_view text) override;
  /// Writes `count` mod 255 blanks; nothing for a negative count.
  void writeBlanks(int channel, int32_t count) override;
  /// Writes the line end, the bytes 13 and 10.
  void writeLineEnd(int channel) override;

  /// Writes out what is buffered, completes the destination and frees the number; a free number
  /// is left alone. A disk file takes the old file's place only here. Raises the file layer's
  /// failure (the old file then stays as it was).
  void closeChannel(int channel, std::source_location where = std::source_location::current());

  /// End of the program: closes every open channel without raising anything. Everything written to
  /// the printer has reached it already; a disk file still open is a save cut short, so it is
  /// abandoned and the old file stays as it was.
  void closeAll();

  /// True when `channel` is bound to an open destination.
  [[nodiscard]] bool isOpen(int channel) const;

 private:
  struct Channel {
    bool printer = false;
    std::string hostPath;
    std::unique_ptr<platform::OutputFile> file;
    std::string buffer;
    std::source_location openedAt;
  };

  Channel& bound(int channel);
  void send(int channel, std::string_view bytes);
  [[noreturn]] void fail(int channel, platform::FileStatus status, const std::source_location& where);

  platform::FileLayer& files_;
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_{};
};

/// The run-time error code for a file layer's failure; 0 for Ok and for Interrupted, which is no
/// error: it ends the program as a closed window does (status 0, no report).
int fileStatusErrorCode(platform::FileStatus status);

}  // namespace zan::console
