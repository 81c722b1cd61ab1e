// A key-down as one integer, the form in which it crosses from the page's script to the calculator
// and back: the page keeps the integers of the keys pressed ahead until the calculator asks.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"
#include "platform/key_press.h"

namespace zan::platform::web {

/// The bits the page's script reads (kept in step with page.js): the key is kept from the browser,
/// it switches to full screen, it carries an event for the keyboard.
inline constexpr int32_t kPackedKeep = 1 << 14;
inline constexpr int32_t kPackedEvent = 1 << 13;
inline constexpr int32_t kPackedFullScreen = 1 << 12;
/// A key that asks the page to paste the clipboard, or to copy the screen's text; it carries no
/// event. Outside packKeyDown's bits.
inline constexpr int32_t kPackedPaste = 1 << 15;
inline constexpr int32_t kPackedCopy = 1 << 16;

/// `down` and whether the page keeps it, packed: the three bits above, the event's kind in bits
/// 10–11, whether it carries a keystroke in bit 9, an extended one in bit 8, its code in bits 0–7.
/// Never negative.
int32_t packKeyDown(const KeyDown& down, bool keep);

/// The keyboard's event in `packed`; none when it carries none (or is not a packed key-down).
std::optional<KeyEvent> unpackKeyEvent(int32_t packed);

}  // namespace zan::platform::web
