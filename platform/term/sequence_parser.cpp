// The framing: a byte-at-a-time state machine, one function a state, that holds the bytes of the
// sequence under way and hands the sequence on when its last byte comes.
#include "platform/term/sequence_parser.h"

#include <optional>

#include "platform/cp437.h"

namespace zan::platform::term {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;

bool isControl(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// A control sequence's final byte.
bool isFinal(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// A byte inside a control sequence: a parameter byte (0x30..0x3F) or an intermediate (0x20..0x2F).
bool isParameterOrIntermediate(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

// Whether `byte` can follow `lead` as the second byte of a shortest-form encoding of a scalar
// value (no overlong forms, no surrogates, nothing past U+10FFFF).
bool validSecondByte(uint8_t lead, uint8_t byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return (byte & 0xC0) == 0x80;
  }
}

size_t utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the byte after ESC P, ESC ] or ESC _ begins a reply (xterm's DCS replies begin with a
// digit, > or !, OSC ones with a number, kitty's graphics with G) rather than being a key typed
// after Alt+Shift+P, Alt+] or Alt+_.
bool beginsControlString(char introducer, uint8_t byte) {
  const bool digit = byte >= '0' && byte <= '9';
  switch (introducer) {
    case 'P':
      return digit || byte == '>' || byte == '!' || byte == '=';
    case ']':
      return digit;
    default:
      return byte == 'G';
  }
}

}  // namespace

bool Parameters::parse(std::string_view body) {
  clear();
  size_t at = 0;
  if (at < body.size() && body[at] >= 0x3C && body[at] <= 0x3F) marker_ = body[at++];
  int value = -1;
  bool any = false;
  for (; at < body.size() && body[at] >= 0x30 && body[at] <= 0x3B; ++at) {
    any = true;
    const char c = body[at];
    if (c >= '0' && c <= '9') {
      value = value < 0 ? 0 : value;
      value = value > (kMaxNumber - (c - '0')) / 10 ? kMaxNumber : value * 10 + (c - '0');
    } else {
      values_.push_back(value);
      value = -1;
      if (c == ';') fieldEnds_.push_back(values_.size());
    }
  }
  if (any) {
    values_.push_back(value);
    fieldEnds_.push_back(values_.size());
  }
  const size_t intermediatesStart = at;
  while (at < body.size() && body[at] >= 0x20 && body[at] <= 0x2F) ++at;
  intermediates_ = body.substr(intermediatesStart, at - intermediatesStart);
  return at == body.size();
}

void Parameters::clear() {
  marker_ = 0;
  intermediates_ = {};
  values_.clear();
  fieldEnds_.clear();
}

std::span<const int> Parameters::field(size_t index) const {
  if (index >= fieldEnds_.size()) return {};
  const size_t start = index == 0 ? 0 : fieldEnds_[index - 1];
  return std::span<const int>(values_).subspan(start, fieldEnds_[index] - start);
}

int Parameters::sub(size_t index, size_t subIndex, int otherwise) const {
  const std::span<const int> numbers = field(index);
  if (subIndex >= numbers.size() || numbers[subIndex] < 0) return otherwise;
  return numbers[subIndex];
}

void SequenceParser::feed(std::string_view bytes, SequenceSink& sink) {
  sink_ = &sink;
  for (const char byte : bytes) step(static_cast<uint8_t>(byte));
  sink_ = nullptr;
}

void SequenceParser::flush(SequenceSink& sink) {
  sink_ = &sink;
  switch (state_) {
    case State::Escape:
      handOnCharacter(Sequence::Kind::Escape, kEsc, false);
      break;
    case State::EscapeEscape:
      handOnCharacter(Sequence::Kind::Escape, kEsc, false);
      handOnCharacter(Sequence::Kind::Escape, kEsc, false);
      break;
    case State::Csi:
    case State::Ss3:
    case State::StringStart:
      if (held_.size() == introducerBytes()) abortIntroducer();
      break;
    default:
      break;
  }
  finish();
  sink_ = nullptr;
}

void SequenceParser::step(uint8_t byte) {
  switch (state_) {
    case State::Ground:
      return ground(byte);
    case State::Escape:
      return escape(byte);
    case State::EscapeEscape:
      return escapeEscape(byte);
    case State::Utf8:
      return utf8(byte);
    case State::Csi:
      return csi(byte);
    case State::LinuxFunction:
      return linuxFunction(byte);
    case State::Ss3:
      return ss3(byte);
    case State::StringStart:
      return stringStart(byte);
    case State::String:
      return controlString(byte);
    case State::StringEscape:
      return controlStringEscape(byte);
    case State::SkipCsi:
      return skipCsi(byte);
    case State::SkipString:
      return skipString(byte);
    case State::SkipStringEscape:
      return skipStringEscape(byte);
  }
}

void SequenceParser::ground(uint8_t byte) {
  if (byte == kEsc) {
    held_.assign(1, static_cast<char>(kEsc));
    state_ = State::Escape;
  } else if (byte >= 0x80) {
    startCharacter(byte, false);
  } else {
    handOnCharacter(isControl(byte) ? Sequence::Kind::Control : Sequence::Kind::Character, byte, false);
  }
}

void SequenceParser::escape(uint8_t byte) {
  switch (byte) {
    case '[':
      return enter(State::Csi, byte);
    case 'O':
      return enter(State::Ss3, byte);
    case 'P':
    case ']':
    case '_':
      return enter(State::StringStart, byte);
    case kEsc:
      return enter(State::EscapeEscape, byte);
    default:
      break;
  }
  if (byte >= 0x80) return startCharacter(byte, true);
  finish();
  handOnCharacter(isControl(byte) ? Sequence::Kind::Control : Sequence::Kind::Character, byte, true);
}

void SequenceParser::escapeEscape(uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    alt_ = true;
    return enter(byte == '[' ? State::Csi : State::Ss3, byte);
  }
  // Not a sequence after all: the first ESC was the Esc key.
  handOnCharacter(Sequence::Kind::Escape, kEsc, false);
  escapeAgain(byte);
}

void SequenceParser::utf8(uint8_t byte) {
  const bool second = held_.size() == 1;
  const auto lead = static_cast<uint8_t>(held_[0]);
  if (second ? !validSecondByte(lead, byte) : (byte & 0xC0) != 0x80) return restart(byte);
  held_ += static_cast<char>(byte);
  if (--utf8Remaining_ == 0) endCharacter();
}

void SequenceParser::csi(uint8_t byte) {
  if (held_.size() == introducerBytes() && byte == '[') return enter(State::LinuxFunction, byte);
  if (isFinal(byte)) {
    held_ += static_cast<char>(byte);
    return endControlSequence(Sequence::Kind::ControlSequence);
  }
  if (!isParameterOrIntermediate(byte)) return cannotContinue(byte);
  held_ += static_cast<char>(byte);
  if (byte == '$' && rxvtDollarEnds()) {
    endControlSequence(Sequence::Kind::ControlSequence);
  } else if (held_.size() >= kMaxSequenceBytes) {
    skip(State::SkipCsi);
  }
}

// rxvt ends Shift with an editing or function key in $, which is otherwise an intermediate byte:
// after a lone number it is the end.
bool SequenceParser::rxvtDollarEnds() const {
  const size_t introducer = introducerBytes();
  return held_.size() > introducer + 1 &&
         held_.find_first_not_of("0123456789", introducer) == held_.size() - 1;
}

void SequenceParser::linuxFunction(uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) return restart(byte);
  held_ += static_cast<char>(byte);
  endLinuxFunction();
}

void SequenceParser::ss3(uint8_t byte) {
  if (isFinal(byte)) {
    held_ += static_cast<char>(byte);
    endControlSequence(Sequence::Kind::Ss3);
  } else if (byte >= 0x30 && byte <= 0x3B) {
    held_ += static_cast<char>(byte);
    // No key sends more: the rest of it is passed over, never typed.
    if (held_.size() > introducerBytes() + 8) skip(State::SkipCsi);
  } else {
    cannotContinue(byte);
  }
}

void SequenceParser::stringStart(uint8_t byte) {
  if (beginsControlString(held_.back(), byte)) return enter(State::String, byte);
  abortIntroducer();
  step(byte);
}

void SequenceParser::controlString(uint8_t byte) {
  if (byte == kEsc) {
    enter(State::StringEscape, byte);
  } else if (byte == kBell) {
    endControlString(byte);
  } else if (held_.size() + 1 >= kMaxSequenceBytes) {
    skip(State::SkipString);
  } else {
    held_ += static_cast<char>(byte);
  }
}

void SequenceParser::controlStringEscape(uint8_t byte) {
  if (byte == '\\') return endControlString(byte);
  escapeAgain(byte);
}

void SequenceParser::skipCsi(uint8_t byte) {
  if (isFinal(byte)) {
    finish();
  } else if (!isParameterOrIntermediate(byte)) {
    restart(byte);
  }
}

void SequenceParser::skipString(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::SkipStringEscape;
  } else if (byte == kBell) {
    finish();
  }
}

void SequenceParser::skipStringEscape(uint8_t byte) {
  if (byte == '\\') return finish();
  escapeAgain(byte);
}

void SequenceParser::enter(State state, uint8_t byte) {
  held_ += static_cast<char>(byte);
  state_ = state;
}

// What is held is too long to hold: the rest of it is passed over until its end.
void SequenceParser::skip(State state) {
  held_.clear();
  state_ = state;
}

void SequenceParser::finish() {
  state_ = State::Ground;
  held_.clear();
  alt_ = false;
}

// A byte that cannot continue what is held: what is held is malformed and swallowed, and the byte
// starts afresh.
void SequenceParser::restart(uint8_t byte) {
  finish();
  step(byte);
}

// ESC and a byte that does not continue what is held (ESC ESC and a key; a control string cut
// short by another sequence): what was held is done with, the ESC begins anew, the byte follows it.
void SequenceParser::escapeAgain(uint8_t byte) {
  restart(kEsc);
  step(byte);
}

// A byte that cannot continue the control sequence held: right after its introducer, the
// introducer was Alt with a key; later, the sequence is malformed.
void SequenceParser::cannotContinue(uint8_t byte) {
  if (held_.size() == introducerBytes()) {
    abortIntroducer();
    step(byte);
  } else {
    restart(byte);
  }
}

// ESC and the byte that would have begun a sequence, with nothing after it: Alt with that key
// (and, after ESC ESC, an Esc before it).
void SequenceParser::abortIntroducer() {
  const auto key = static_cast<uint8_t>(held_.back());
  const bool escapeFirst = alt_;
  finish();
  if (escapeFirst) handOnCharacter(Sequence::Kind::Escape, kEsc, false);
  handOnCharacter(Sequence::Kind::Character, key, true);
}

// The first byte of a character of several bytes, after ESC when `alt`; a byte that cannot begin
// one (a stray continuation byte, an invalid lead) is swallowed, with the ESC.
void SequenceParser::startCharacter(uint8_t lead, bool alt) {
  finish();
  const size_t length = utf8Length(lead);
  if (length == 0) return;
  held_ += static_cast<char>(lead);
  alt_ = alt;
  utf8Remaining_ = static_cast<int>(length) - 1;
  state_ = State::Utf8;
}

void SequenceParser::endCharacter() {
  size_t at = 0;
  const std::optional<char32_t> character = decodeUtf8(held_, at);
  const bool alt = alt_;
  finish();
  if (character) handOnCharacter(Sequence::Kind::Character, *character, alt);
}

// The control sequence or SS3 sequence held is whole, its final byte last.
void SequenceParser::endControlSequence(Sequence::Kind kind) {
  const size_t introducer = introducerBytes();
  const std::string_view held(held_);
  Sequence& sequence = begin(kind, alt_);
  sequence.final = held.back();
  sequence.bytes = held.substr(alt_ ? 1 : 0);
  if (sequence.parameters.parse(held.substr(introducer, held.size() - introducer - 1))) handOn();
  finish();
}

void SequenceParser::endLinuxFunction() {
  const std::string_view held(held_);
  Sequence& sequence = begin(Sequence::Kind::LinuxFunction, alt_);
  sequence.final = held.back();
  sequence.bytes = held.substr(alt_ ? 1 : 0);
  handOn();
  finish();
}

// The control string held ends with `terminator`: BEL, or the \ after the ESC already held.
void SequenceParser::endControlString(uint8_t terminator) {
  held_ += static_cast<char>(terminator);
  const std::string_view held(held_);
  Sequence& sequence = begin(Sequence::Kind::ControlString, false);
  sequence.introducer = held[1];
  const size_t textEnd = held.size() - (terminator == kBell ? 1 : 2);
  sequence.text = held.substr(2, textEnd - 2);
  sequence.bytes = held;
  handOn();
  finish();
}

// The sequence to hand on, its parts from the one before cleared.
Sequence& SequenceParser::begin(Sequence::Kind kind, bool alt) {
  sequence_.kind = kind;
  sequence_.alt = alt;
  sequence_.character = 0;
  sequence_.final = 0;
  sequence_.introducer = 0;
  sequence_.parameters.clear();
  sequence_.text = {};
  sequence_.bytes = {};
  return sequence_;
}

void SequenceParser::handOnCharacter(Sequence::Kind kind, char32_t character, bool alt) {
  begin(kind, alt).character = character;
  handOn();
}

}  // namespace zan::platform::term
