// The keyboard modes the terminal host sets so that keys arrive in a form the key decoder reads
// unambiguously, the bytes that undo them, and how to tell from a reply that the kitty keyboard
// protocol is on.
//
// The host writes, after entering the alternate screen:
//   kKittyKeyboardQuery then kPrimaryAttributesQuery. When the replies (KeyDecoder::takeReplies)
//   hold kittyKeyboardFlags() before the device attributes (the sentinel), the terminal has the
//   kitty protocol: write kKittyKeyboardPush, and kKittyKeyboardPop on the way out. Otherwise write
//   kMetaSendsEscapeOn and kModifyOtherKeysOn, and kModifyOtherKeysOff and kMetaSendsEscapeOff on
//   the way out (terminals without these modes ignore them). The decoder reads every form whatever
//   was set, so a terminal that ignores a request costs only the keys it then cannot send.
#pragma once

#include <optional>
#include <string_view>

#include "platform/term/terminal_reply.h"

namespace zan::platform::term {

/// xterm's metaSendsEscape, saved first: Alt+key comes as ESC and the key's bytes, not as an 8-bit
/// character (which is an accented letter in UTF-8).
inline constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
/// Puts metaSendsEscape back as it was saved.
inline constexpr std::string_view kMetaSendsEscapeOff = "\x1b[?1036r";

/// xterm's modifyOtherKeys at level 2: Ctrl, Alt and Shift with the keys that have no sequence of
/// their own (Ctrl+Enter, Ctrl+1, Alt+Tab, …) come as `CSI 27 ; modifiers ; code ~`.
inline constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m";
/// modifyOtherKeys off again.
inline constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4;0m";

/// Pushes the kitty keyboard flags "disambiguate escape codes" (1) and "report alternate keys" (4):
/// Esc, Ctrl+key and Alt+key come as `CSI code ; modifiers u`, the keypad keys with codes of their
/// own, and each key also with its place on a US layout (so Ctrl+C works on a Cyrillic layout, as
/// it does in the window).
inline constexpr std::string_view kKittyKeyboardPush = "\x1b[>5u";
/// Pops the flags pushed, back to the terminal's own.
inline constexpr std::string_view kKittyKeyboardPop = "\x1b[<u";
/// Asks for the kitty keyboard flags; a terminal with the protocol answers `CSI ? flags u`.
inline constexpr std::string_view kKittyKeyboardQuery = "\x1b[?u";
/// Asks for the primary device attributes; every terminal answers (`CSI ? … c`), so it ends a probe.
inline constexpr std::string_view kPrimaryAttributesQuery = "\x1b[c";

/// The flags of a reply to kKittyKeyboardQuery (`CSI ? flags u`); none for any other reply.
std::optional<int> kittyKeyboardFlags(const TerminalReply& reply);

/// True for a reply to kPrimaryAttributesQuery (`CSI ? attributes c`).
bool isPrimaryAttributes(const TerminalReply& reply);

}  // namespace zan::platform::term
