// An in-memory ChannelOutput for tests: the bytes written to each channel number, in order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "console/channel_output.h"

namespace zan::testing {

class MemoryChannels : public console::ChannelOutput {
 public:
  void writeText(int channel, std::string_view text) override { bytes[channel] += text; }
  void writeBlanks(int channel, int32_t count) override { bytes[channel] += console::blanksFor(count); }
  void writeLineEnd(int channel) override { bytes[channel] += "\r\n"; }

  /// Everything written so far, by channel number.
  std::map<int, std::string> bytes;
};

}  // namespace zan::testing
