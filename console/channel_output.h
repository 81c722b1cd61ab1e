// The writing side of the numbered output channels, as the report uses it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zan::console {

/// Writes text to open output channels by number.
class ChannelOutput {
 public:
  virtual ~ChannelOutput() = default;
  /// Writes the text's bytes unchanged; the line stays open.
  virtual void writeText(int channel, std::string_view text) = 0;
  /// Writes `count` mod 255 blanks; nothing for a negative count.
  virtual void writeBlanks(int channel, int32_t count) = 0;
  /// Writes the line end, the bytes 13 and 10.
  virtual void writeLineEnd(int channel) = 0;
};

}  // namespace zan::console
