// Turns the window's key events into the keyboard's: a press for every key, typed characters in code
// page 437, PC BIOS scan codes for the keys that type no character, and Ctrl+Break as a flag.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/key_press.h"

namespace zan::platform::sdl {

/// What a key press asks of the clipboard instead of typing.
enum class ClipboardChord { None, PasteClipboard, CopyScreen };

/// Shift+Insert and Ctrl+Shift+V paste the clipboard, Ctrl+Shift+C copies the screen's text (the
/// letters by the layout's key, as a US layout's where the layout's own is not ASCII); None for
/// every other key and for these with Alt or another modifier more, so plain Ctrl+V and Insert
/// keep their meanings. `modifiers` is as for KeyTranslator::keyDown.
ClipboardChord clipboardChord(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);

/// Translates SDL key and text events, in the order they arrive. It keeps only the modifier state
/// of the last key event, which decides what a following text event means.
class KeyTranslator {
 public:
  /// A key went down: `modifiers` is SDL's modifier state with this key included (the event's
  /// `keysym.mod`). A key that types a character gives a press without a keystroke; its character
  /// comes with the text event that follows.
  KeyDown keyDown(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);

  /// A key went up; only its modifier state is kept.
  void keyUp(uint16_t modifiers) { modifiers_ = modifiers; }

  /// Text from the layout or the input method: one Text event for each character that has a code
  /// page 437 code (others are dropped). Nothing while Ctrl or the left Alt is held, unless AltGr is.
  [[nodiscard]] std::vector<KeyEvent> textInput(std::string_view utf8) const;

  /// The window lost the keyboard focus: held modifiers are forgotten, lock states kept.
  void focusLost() { modifiers_ &= KMOD_NUM | KMOD_CAPS | KMOD_SCROLL; }

 private:
  uint16_t modifiers_ = 0;
};

}  // namespace zan::platform::sdl
