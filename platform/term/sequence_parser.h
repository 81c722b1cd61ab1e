// The first half of reading the terminal's input, as terminal emulators split theirs: the bytes
// framed into whole sequences, each with its parts: characters (ASCII and UTF-8), control bytes, an
// ESC before either (Alt), control sequences (CSI) with their marker, parameters and sub-parameters
// and intermediate bytes, SS3 sequences, the Linux console's ESC [ [ x, and the control strings
// DCS, OSC and APC. It knows where each sequence begins and ends, not what it means: the key decoder
// (key_decoder.h) gives the keys, replyOf (terminal_reply.h) the replies to the probe's queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zan::platform::term {

/// The longest sequence or control string held; a longer one is swallowed without being held.
inline constexpr size_t kMaxSequenceBytes = 256;

/// The parameters of a control sequence, `marker numbers intermediates` between its introducer and
/// its final byte: fields split by ';', each field's sub-parameters by ':' (kitty's
/// `code:shifted:base` and `modifiers:event`).
class Parameters {
 public:
  /// The largest number kept; a longer one is cut to it.
  static constexpr int kMaxNumber = 99'999'999;

  /// Splits `body`: false when it breaks the order marker, numbers, intermediates.
  bool parse(std::string_view body);
  void clear();

  /// The private marker ('<', '=', '>' or '?') before the numbers, or 0.
  char marker() const { return marker_; }
  /// The intermediate bytes (0x20..0x2F) after the numbers.
  std::string_view intermediates() const { return intermediates_; }
  /// How many fields there are (none for an empty body; `;` alone is two empty ones).
  size_t fields() const { return fieldEnds_.size(); }
  /// Field `index`'s number and sub-parameters, -1 for an empty one (none past the last field).
  std::span<const int> field(size_t index) const;
  /// The first number of field `index`, or `otherwise` where it is missing or empty.
  int number(size_t index, int otherwise) const { return sub(index, 0, otherwise); }
  /// Sub-parameter `subIndex` of field `index`, or `otherwise` where it is missing or empty.
  int sub(size_t index, size_t subIndex, int otherwise) const;

 private:
  char marker_ = 0;
  std::string_view intermediates_;
  std::vector<int> values_;        ///< the numbers of every field in order
  std::vector<size_t> fieldEnds_;  ///< where in values_ each field ends
};

/// One whole sequence as framed. Its views, and it, last only while it is handed on.
struct Sequence {
  enum class Kind : uint8_t {
    Character,        ///< printable ASCII or a UTF-8 character of several bytes: `character`
    Control,          ///< a control byte (C0 other than ESC, or DEL): `character`
    Escape,           ///< ESC that begins nothing (alone before the pause, ESC ESC x): the Esc key
    ControlSequence,  ///< ESC [ parameters final (and rxvt's ESC [ number $, whose final is $)
    Ss3,              ///< ESC O parameters final
    LinuxFunction,    ///< ESC [ [ and one printable byte, the Linux console's F1..F5
    ControlString,    ///< ESC P, ESC ] or ESC _, text, then ST (ESC \) or BEL: DCS, OSC, APC
  };
  Kind kind = Kind::Character;
  /// An ESC came before it: before a character or control byte (Alt with the key), before ESC [ or
  /// ESC O (rxvt's Alt with the key whose sequence it is).
  bool alt = false;
  /// Character: the character; Control: the byte; Escape: ESC.
  char32_t character = 0;
  /// ControlSequence, Ss3, LinuxFunction: the final byte.
  char final = 0;
  /// ControlString: 'P' (DCS), ']' (OSC) or '_' (APC).
  char introducer = 0;
  /// ControlSequence, Ss3: what lies between the introducer and the final byte (for SS3, digits,
  /// ':' and ';' only).
  Parameters parameters;
  /// ControlString: the bytes between the introducer and the terminator.
  std::string_view text;
  /// ControlSequence, Ss3, LinuxFunction, ControlString: the whole sequence as it arrived, from its
  /// own ESC (an ESC before it, the Alt, left out).
  std::string_view bytes;
};

/// Where the parser hands on each whole sequence, in order.
class SequenceSink {
 public:
  virtual void take(const Sequence& sequence) = 0;

 protected:
  ~SequenceSink() = default;
};

/// Frames the bytes read from the terminal, in the order read, however they are split into reads.
/// Malformed sequences (a byte that cannot continue one, parameters out of order, a character cut
/// short or not in shortest form) are swallowed, and a byte that cannot continue what is held
/// starts afresh. It holds at most kMaxSequenceBytes bytes: a longer control sequence or string is
/// swallowed up to its end without being held.
///
/// An ESC is the start of a sequence until the byte after it, or the pause (flush()), tells: ESC
/// and a character or control byte is that key with Alt; ESC ESC is Alt before a sequence (rxvt)
/// when [ or O follows, else the Esc key before what follows. ESC P, ESC ] and ESC _ begin a
/// control string only when the next byte begins a reply (see beginsControlString in the .cpp),
/// else they are Alt with P, ] or _. ESC [ and ESC O followed by a byte that cannot continue them
/// are Alt with [ or O, and the byte starts afresh.
class SequenceParser {
 public:
  /// Frames `bytes` on from where the last call ended, handing each whole sequence to `sink`.
  void feed(std::string_view bytes, SequenceSink& sink);

  /// Ends what is held, as no more bytes belong to it: a lone ESC is the Esc key (ESC ESC is two),
  /// ESC and one byte that began a sequence is Alt with that byte (ESC [ is Alt+[, after ESC ESC
  /// also the Esc key before it), and anything longer is swallowed.
  void flush(SequenceSink& sink);

  /// True while bytes are held that may still become a longer sequence.
  bool pending() const { return state_ != State::Ground; }

  /// The number of bytes held now (at most kMaxSequenceBytes).
  size_t heldBytes() const { return held_.size(); }

 private:
  enum class State {
    Ground,         ///< between sequences
    Escape,         ///< after ESC
    EscapeEscape,   ///< after ESC ESC: Alt before a sequence (rxvt), or Esc twice
    Utf8,           ///< inside a character of several bytes (after ESC too: Alt with it)
    Csi,            ///< inside ESC [ …
    LinuxFunction,  ///< after ESC [ [, the Linux console's F1..F5
    Ss3,            ///< inside ESC O …
    StringStart,    ///< after ESC P, ESC ] or ESC _: a control string, or Alt with P, ] or _
    String,         ///< inside a control string
    StringEscape,   ///< ESC inside a control string: its end when \ follows
    SkipCsi,        ///< inside a control sequence too long to hold, until its final byte
    SkipString,     ///< inside a control string too long to hold, until its end
    SkipStringEscape,
  };

  void step(uint8_t byte);
  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void escapeEscape(uint8_t byte);
  void utf8(uint8_t byte);
  void csi(uint8_t byte);
  void linuxFunction(uint8_t byte);
  void ss3(uint8_t byte);
  void stringStart(uint8_t byte);
  void controlString(uint8_t byte);
  void controlStringEscape(uint8_t byte);
  void skipCsi(uint8_t byte);
  void skipString(uint8_t byte);
  void skipStringEscape(uint8_t byte);

  void enter(State state, uint8_t byte);
  void skip(State state);
  void finish();
  void restart(uint8_t byte);
  void escapeAgain(uint8_t byte);
  void cannotContinue(uint8_t byte);
  void abortIntroducer();
  /// The bytes of the introducer held (ESC [ or ESC O, after a second ESC when alt_).
  size_t introducerBytes() const { return alt_ ? 3 : 2; }
  bool rxvtDollarEnds() const;
  void startCharacter(uint8_t lead, bool alt);
  void endCharacter();
  void endControlSequence(Sequence::Kind kind);
  void endLinuxFunction();
  void endControlString(uint8_t terminator);

  Sequence& begin(Sequence::Kind kind, bool alt);
  void handOn() { sink_->take(sequence_); }
  void handOnCharacter(Sequence::Kind kind, char32_t character, bool alt);

  State state_ = State::Ground;
  /// The bytes of the sequence, string or character under way, from its ESC.
  std::string held_;
  /// An ESC came before this sequence's own ESC (rxvt's Alt), or before this character.
  bool alt_ = false;
  /// The bytes a character under way still needs.
  int utf8Remaining_ = 0;
  /// The sequence handed on, kept so that its parameters' storage serves the next.
  Sequence sequence_;
  /// Where sequences go during feed() and flush().
  SequenceSink* sink_ = nullptr;
};

}  // namespace zan::platform::term
