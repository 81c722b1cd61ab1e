// Packing a key-down into an integer and the keyboard's event out of it.
#include "platform/web/packed_key.h"

namespace zan::platform::web {

namespace {

constexpr int32_t kKeystroke = 1 << 9;
constexpr int32_t kExtended = 1 << 8;
constexpr int kKindShift = 10;
// Together these are bits 0 to 14; unpackKeyEvent refuses a number with any other bit set.
constexpr int32_t kKnownBits =
    kPackedKeep | kPackedEvent | kPackedFullScreen | (3 << kKindShift) | kKeystroke | kExtended | 0xFF;

}  // namespace

int32_t packKeyDown(const KeyDown& down, bool keep) {
  int32_t packed = (keep ? kPackedKeep : 0) | (down.toggleFullScreen ? kPackedFullScreen : 0);
  if (!down.event) return packed;
  // With kind value 0, a plain code 65 that the page keeps packs to 16384 + 8192 + 512 + 65 =
  // 25153.
  packed |= kPackedEvent | (static_cast<int32_t>(down.event->kind) << kKindShift);
  if (const auto& keystroke = down.event->keystroke) {
    packed |= kKeystroke | (keystroke->extended ? kExtended : 0) | keystroke->code;
  }
  return packed;
}

std::optional<KeyEvent> unpackKeyEvent(int32_t packed) {
  // A key-down that only switches to full screen has no event bit and ends here too, so
  // WebHost::nextKeyEvent passes over it and takes the next key.
  if (packed < 0 || (packed & ~kKnownBits) != 0 || (packed & kPackedEvent) == 0) return std::nullopt;
  KeyEvent event{static_cast<KeyEvent::Kind>((packed >> kKindShift) & 3), std::nullopt};
  if ((packed & kKeystroke) != 0) {
    event.keystroke = Keystroke{(packed & kExtended) != 0, static_cast<uint8_t>(packed & 0xFF)};
  }
  return event;
}

}  // namespace zan::platform::web
