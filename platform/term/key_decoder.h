// The terminal's input as the keyboard's key events: the byte sequences of xterm, VT220, rxvt, the
// Linux console, tmux, the kitty keyboard protocol and xterm's modifyOtherKeys, each key typing what
// the same key types in the window (the key table of platform/key_press.h), and the replies to the
// host's queries set apart from the keys.
//
// Keys a terminal cannot send as the window has them (for the manual page); every other key of the
// window's key table gives the window's keystroke:
//   kitty keyboard protocol: none. It alone sends Ctrl+Break (Ctrl+Pause, Ctrl+Scroll Lock).
//   xterm with modifyOtherKeys: Ctrl+Backspace is Backspace; Ctrl or Alt with the keypad's digits
//     and operators (NumLock on) types the digit or operator; Alt+Enter is xterm's own (full
//     screen), as it is the window's.
//   xterm without modifyOtherKeys, tmux, rxvt and the Linux console, besides those: Ctrl+Enter and
//     Ctrl+J are Enter; Ctrl+Tab is Tab; Ctrl with 1, 9, 0 and the punctuation keys other than
//     [ \ ] types the character, Ctrl+3 is Esc, Ctrl+4, 5 and 7 are Ctrl+\, Ctrl+] and Ctrl+-,
//     Ctrl+8 is Backspace, and in xterm and tmux Ctrl+- types -; Alt+Shift with a digit types
//     nothing; Alt+Esc is Esc twice; Ctrl+Alt+I and Ctrl+Alt+M are Alt+Tab and Alt+Enter.
//   rxvt: Shift+F1 and Shift+F2 are F11 and F12, with Ctrl Ctrl+F11 and Ctrl+F12; Ctrl+Shift+6 is
//     Ctrl+F (Ctrl+Shift begins its character entry); Alt with the keypad's digits is Alt with the
//     digit; the keypad's 5 without NumLock sends nothing.
//   tmux: the keypad's Enter comes as a line feed, which is therefore Enter; Alt comes as the
//     terminal outside sends it to tmux (with xterm's default 8-bit meta, Alt+letter types an
//     accented letter: set metaSendsEscape in that xterm).
//   VT220 keyboard (xterm -kt vt220): the keypad always types digits; Ctrl+F1..Ctrl+F10 come as
//     F11, F12 and Shift+F3..Shift+F10, Ctrl+F11 and Ctrl+F12 not at all, Ctrl+Shift+F1 and
//     Ctrl+Shift+F2 as Shift+F11 and Shift+F12.
//   Linux console (the kernel's keymap): Ctrl and Alt with F1..F12, the arrows, Home, End, PgUp,
//     PgDn and the keypad send the key alone or switch consoles; Shift+F1, Shift+F2, Shift+F11 and
//     Shift+F12 are F11, F12, F11 and F12; Shift+PgUp and Shift+PgDn scroll the console; Shift+Tab
//     is Tab; Pause and Ctrl+Pause send CSI P, which is F1 elsewhere, and so are F1. Other keymaps
//     (console-setup's) may send other sequences for Shift and Ctrl with the F-keys.
//   Everywhere but in the kitty protocol, Ctrl+Break is not sent, and neither are (the Linux
//     console's Pause aside) Pause, Scroll Lock, Shift, Ctrl and Alt alone, which the window counts
//     as presses.
//   Typed characters: one without a code page 437 code types nothing (the press is counted), as in
//   the window; Alt with a letter of a non-Latin layout, or with a digit of a layout whose digit
//   row is shifted, is Alt with the US key only in the kitty protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/term/sequence_parser.h"
#include "platform/term/terminal_reply.h"

namespace zan::platform::term {

/// How long the host waits, after the last byte, before it calls flush(): a lone ESC is the Esc
/// key only when nothing follows it within this time.
inline constexpr int kEscapeTimeoutMs = 30;

// kMaxSequenceBytes, the longest sequence or control string held, is the parser's
// (sequence_parser.h).

/// How many replies are kept until takeReplies(); later ones are dropped.
inline constexpr size_t kMaxHeldReplies = 64;

/// Decodes the bytes read from the terminal, in the order read, however they are split into reads.
/// Every key is a KeyEvent{Press, keystroke}: a character in code page 437 (a character without a
/// code gives a Press without keystroke, as in the window), a control byte, or an extended key by
/// scan code; Ctrl+Pause and Ctrl+Scroll Lock (kitty keyboard protocol only) are Kind::Break.
/// Sequences it does not know and malformed ones are swallowed whole, never typed. Replies to the
/// host's queries (control sequences with a private marker, window reports `CSI … t`, mode reports
/// `CSI … $ y`, cursor positions and control strings: DCS, OSC, APC) are not keys: they are kept
/// for takeReplies(). The decoder holds at most kMaxSequenceBytes bytes whatever the input.
///
/// The bytes are framed by a SequenceParser (sequence_parser.h); replyOf (terminal_reply.h) tells
/// which of the sequences are replies, and the decoder gives each of the others its key.
class KeyDecoder : private SequenceSink {
 public:
  /// Decodes `bytes` on from where the last call ended: the complete keys in them, in order. An
  /// incomplete sequence at the end is held for the next call (see pending()).
  std::vector<KeyEvent> feed(std::string_view bytes);

  /// True while bytes are held that may still become a longer sequence: a lone ESC, ESC and the
  /// start of a sequence, part of a sequence or control string, part of a UTF-8 character. The
  /// host then calls flush() when kEscapeTimeoutMs pass without further input.
  bool pending() const { return parser_.pending(); }

  /// Ends what is held, as no more bytes belong to it: a lone ESC is the Esc key, ESC and one more
  /// byte that began a sequence is Alt with that key (ESC [ is Alt+[, ESC O is Alt+Shift+O), and
  /// anything longer is swallowed as a cut-off sequence. Returns the keys that gives. While a probe
  /// waits for replies, flush only when its wait is over: a reply that a slow link splits over reads
  /// further apart than kEscapeTimeoutMs would be cut and swallowed.
  std::vector<KeyEvent> flush();

  /// The replies decoded since the last call, in order; they are then forgotten.
  std::vector<TerminalReply> takeReplies();

  /// The number of bytes held now (at most kMaxSequenceBytes).
  size_t heldBytes() const { return parser_.heldBytes(); }

 private:
  /// A whole sequence from the parser: a reply kept, or a key.
  void take(const Sequence& sequence) override;

  SequenceParser parser_;
  std::vector<KeyEvent> keys_;
  std::vector<TerminalReply> replies_;
};

}  // namespace zan::platform::term
