// The writing side of the numbered output channels, as the report uses it.
#pragma once

#include <cstdint>
#include <string>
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

/// The blanks `writeBlanks` writes for `count`: `count` mod 255 of them, none for a negative count.
std::string blanksFor(int32_t count);

/// Collects what is written to one channel as one text, so it can be handed on in one write.
class CollectedText final : public ChannelOutput {
 public:
  void writeText(int, std::string_view text) override { text_ += text; }
  void writeBlanks(int, int32_t count) override { text_ += blanksFor(count); }
  void writeLineEnd(int) override { text_ += "\r\n"; }
  /// Everything written so far.
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace zan::console
