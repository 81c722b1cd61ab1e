// A terminal's answer to a query, as replyOf picks it out of the sequences of the input: replies
// share the input with the keys, and the probe at start (and nothing else) wants them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/term/sequence_parser.h"

namespace zan::platform::term {

/// One reply, split into its parts so that the probe can match it without parsing it again.
struct TerminalReply {
  enum class Kind {
    /// `CSI marker parameters intermediates final`: device attributes (`CSI ? 62;4 c`), the kitty
    /// keyboard flags (`CSI ? 1 u`), a size (`CSI 4;480;640 t`, `CSI 6;16;8 t`), a mode report
    /// (`CSI ? 2026;2 $ y`), a cursor position (`CSI 12;40 R`, where it cannot be a modified F3), …
    ControlSequence,
    /// A control string, `ESC introducer text ESC \` (or ended by BEL): a kitty graphics answer
    /// (`ESC _ Gi=1;OK ESC \`), xterm's version (`ESC P >|XTerm(379) ESC \`), a colour, …
    ControlString,
  };
  Kind kind = Kind::ControlSequence;
  /// ControlString: 'P' (DCS), ']' (OSC) or '_' (APC). ControlSequence: '['.
  char introducer = '[';
  /// ControlSequence: the private marker ('?', '>', '=' or '<') before the parameters, or 0.
  char marker = 0;
  /// ControlSequence: each parameter's first number (its sub-parameters after ':' are left out);
  /// an empty parameter is 0 and a number too large to hold is cut to kMaxParameter.
  std::vector<int> parameters;
  /// ControlSequence: the intermediate bytes before the final one ("$" in a mode report).
  std::string intermediates;
  /// ControlSequence: the final byte ('c', 'u', 't', 'y', 'R', …).
  char final = 0;
  /// ControlString: the bytes between the introducer and the terminator.
  std::string text;
  /// The whole reply as it arrived.
  std::string bytes;

  /// The largest parameter kept; a longer number is cut to it.
  static constexpr int kMaxParameter = Parameters::kMaxNumber;

  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

/// The reply `sequence` is, or none for a key. Replies are the control strings and the control
/// sequences no key sends: those with a private marker, window reports (`CSI … t`), status reports
/// (`CSI … n`), mode reports (`CSI … $ y`), focus reports (`CSI I`, `CSI O`) and cursor positions
/// (`CSI row;column R`) other than
/// `CSI 1;modifiers R`, which is a modified F3 (a host that wants the cursor asks for the form
/// with the private marker, `CSI ? 6 n`).
std::optional<TerminalReply> replyOf(const Sequence& sequence);

/// Whether `reply` is the terminal's report that it has the focus again (`CSI I`, sent where
/// focus reporting, mode 1004, is on).
bool isFocusIn(const TerminalReply& reply);

}  // namespace zan::platform::term
