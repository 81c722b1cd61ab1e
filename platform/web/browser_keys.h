// The page's key table: a browser's keydown (its code, key and modifiers) to the keystrokes the
// window types for the same key, and whether the page keeps the key from the browser.
#pragma once

#include <string_view>

#include "platform/key_press.h"

namespace zan::platform::web {

/// One keydown (or its repeat) as the browser reports it.
struct BrowserKey {
  /// KeyboardEvent.code: the key's place on the keyboard ("KeyA", "Digit1", "ArrowLeft", "Numpad7").
  std::string_view code;
  /// KeyboardEvent.key: what the key means in the layout with the modifiers held ("a", "A", "é",
  /// "Home", "Dead", "Shift"), UTF-8.
  std::string_view key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  /// getModifierState("AltGraph"): the layout's third level, which types text.
  bool altGraph = false;
  /// The system key (Windows, Command), whose combinations are the browser's and the system's.
  bool meta = false;
};

/// What the window's key table gives for the same key: Enter, Esc, Tab, Backspace, the function
/// and navigation keys (the keypad's after the browser has applied NumLock) from `code` and the
/// modifiers; Ctrl with a letter its control code and Alt with a letter or digit its scan code,
/// from the layout's character (a letter in lower case; where the key shows no ASCII character, or
/// Shift is held on a key other than a letter, its character on a US layout); any other key the
/// code page 437 character `key` names, or a press alone when it names none (a dead key, an input
/// method's composition, a modifier). Ctrl+Pause and Ctrl+ScrollLock are a break request, Alt+Enter
/// the switch to full screen. With the system key held every key is a press alone.
KeyDown translateBrowserKey(const BrowserKey& key);

/// Whether the page keeps `key` from the browser (its default action prevented): every key that
/// types something, requests a break or switches to full screen, and Alt+Left and Alt+Right, which
/// would leave the page (the browser's back and forward) and reach the calculator as the press
/// alone they are in the window; any other press alone (a modifier, Ctrl+1, the system key's
/// combinations, Ctrl+W) is left to the browser.
bool pageKeepsKey(const BrowserKey& key, const KeyDown& down);

/// What a key asks of the clipboard instead of typing.
enum class ClipboardChord { None, Paste, Copy };

/// Shift+Insert and Ctrl+Shift+V paste, as in the window; Ctrl+Shift+Y copies the screen's text
/// (the browser keeps the window's Ctrl+Shift+C for its inspector). The letters are the layout's,
/// as Ctrl reads them; with Alt, AltGraph or the system key held, None, as for every other key.
ClipboardChord clipboardChord(const BrowserKey& key);

}  // namespace zan::platform::web
