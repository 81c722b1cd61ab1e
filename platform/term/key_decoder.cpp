// The decoder: a byte-at-a-time state machine for the framing (ESC prefixes, control sequences,
// SS3, control strings, UTF-8), and tables from each terminal's sequences to the keys of the key
// table, which then decides what a key with its modifiers types.
#include "platform/term/key_decoder.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/key_press.h"

namespace zan::platform::term {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;

// What a sequence names: a named key, a function key, a keypad key that types a character, or a
// key that types nothing (F13 and up, Caps Lock, the media keys, …).
struct KeyMeaning {
  enum class Kind : uint8_t { Named, Function, Keypad, PressOnly };
  Kind kind = Kind::PressOnly;
  NamedKey named = NamedKey::Enter;
  int value = 0;  ///< the function key's number, or the keypad key's character
  bool shift = false;
  bool ctrl = false;
};

constexpr KeyMeaning named(NamedKey key) {
  return {KeyMeaning::Kind::Named, key, 0, false, false};
}
constexpr KeyMeaning function(int number) {
  return {KeyMeaning::Kind::Function, NamedKey::Enter, number, false, false};
}
constexpr KeyMeaning keypad(char character) {
  return {KeyMeaning::Kind::Keypad, NamedKey::Enter, character, false, false};
}
constexpr KeyMeaning pressOnlyKey() {
  return {};
}
constexpr KeyMeaning withShift(KeyMeaning meaning) {
  meaning.shift = true;
  return meaning;
}
constexpr KeyMeaning withCtrl(KeyMeaning meaning) {
  meaning.ctrl = true;
  return meaning;
}

template <typename Code>
struct TableEntry {
  Code code;
  KeyMeaning meaning;
};

// `CSI number ~` (xterm, VT220, rxvt, the Linux console, tmux, kitty). F13..F20 are Shift+F3..
// Shift+F10, as rxvt and the Linux console's keymap send Shift with F-keys (Shift+F1 and Shift+F2
// are F11 and F12 there, which cannot be told apart).
constexpr TableEntry<int> kTildeKeys[] = {
    {1, named(NamedKey::Home)},  // Find on the VT220 keypad, Home for xterm's VT220 keys and tmux
    {2, named(NamedKey::Ins)},
    {3, named(NamedKey::Del)},
    {4, named(NamedKey::End)},  // Select
    {5, named(NamedKey::PgUp)},
    {6, named(NamedKey::PgDn)},
    {7, named(NamedKey::Home)},  // rxvt
    {8, named(NamedKey::End)},
    {11, function(1)},  // rxvt, older xterm, kitty's F3
    {12, function(2)},
    {13, function(3)},
    {14, function(4)},
    {15, function(5)},
    {17, function(6)},
    {18, function(7)},
    {19, function(8)},
    {20, function(9)},
    {21, function(10)},
    {23, function(11)},
    {24, function(12)},
    {25, withShift(function(3))},
    {26, withShift(function(4))},
    {28, withShift(function(5))},
    {29, withShift(function(6))},
    {31, withShift(function(7))},
    {32, withShift(function(8))},
    {33, withShift(function(9))},
    {34, withShift(function(10))},
};

// The cursor keys, the keypad's centre and F1..F4 as CSI [1;mod] letter (xterm, kitty, tmux) and
// SS3 letter (application cursor mode, xterm's F1..F4).
constexpr TableEntry<char> kCursorAndFunctionKeys[] = {
    {'A', named(NamedKey::Up)},
    {'B', named(NamedKey::Down)},
    {'C', named(NamedKey::Right)},
    {'D', named(NamedKey::Left)},
    {'E', named(NamedKey::Centre)},
    {'F', named(NamedKey::End)},
    {'H', named(NamedKey::Home)},
    {'P', function(1)},
    {'Q', function(2)},
    {'R', function(3)},
    {'S', function(4)},
};

// CSI only: the Linux console's keypad centre, Shift+Tab, rxvt's Shift+arrows (lower case).
constexpr TableEntry<char> kCsiOnlyKeys[] = {
    {'G', named(NamedKey::Centre)},           {'Z', withShift(named(NamedKey::Tab))},
    {'a', withShift(named(NamedKey::Up))},    {'b', withShift(named(NamedKey::Down))},
    {'c', withShift(named(NamedKey::Right))}, {'d', withShift(named(NamedKey::Left))},
};

// SS3 only: rxvt's Ctrl+arrows (lower case) and the keypad in application mode.
constexpr TableEntry<char> kSs3OnlyKeys[] = {
    {'a', withCtrl(named(NamedKey::Up))},
    {'b', withCtrl(named(NamedKey::Down))},
    {'c', withCtrl(named(NamedKey::Right))},
    {'d', withCtrl(named(NamedKey::Left))},
    {'M', named(NamedKey::Enter)},
    {'X', keypad('=')},
    {'j', keypad('*')},
    {'k', keypad('+')},
    {'l', keypad(',')},
    {'m', keypad('-')},
    {'n', keypad('.')},
    {'o', keypad('/')},
    {'p', keypad('0')},
    {'q', keypad('1')},
    {'r', keypad('2')},
    {'s', keypad('3')},
    {'t', keypad('4')},
    {'u', keypad('5')},
    {'v', keypad('6')},
    {'w', keypad('7')},
    {'x', keypad('8')},
    {'y', keypad('9')},
};

// The kitty keyboard protocol's functional keys (`CSI code u`, a few as `CSI code ~`), in the
// Private Use Area from kKittyFirstFunctional on: first the codes of early versions for the keys
// that now have legacy ones, then the lock keys, F1..F35, the keypad, the media and modifier keys.
constexpr int kKittyFirstFunctional = 57344;
constexpr KeyMeaning kKittyFunctionalKeys[] = {
    named(NamedKey::Escape),
    named(NamedKey::Enter),
    named(NamedKey::Tab),
    named(NamedKey::Backspace),
    named(NamedKey::Ins),
    named(NamedKey::Del),
    named(NamedKey::Left),
    named(NamedKey::Right),
    named(NamedKey::Up),
    named(NamedKey::Down),
    named(NamedKey::PgUp),
    named(NamedKey::PgDn),
    named(NamedKey::Home),
    named(NamedKey::End),
    pressOnlyKey(),  // Caps Lock
    named(NamedKey::ScrollLock),
    pressOnlyKey(),  // Num Lock
    pressOnlyKey(),  // Print Screen
    named(NamedKey::Pause),
    pressOnlyKey(),  // Menu
    function(1),
    function(2),
    function(3),
    function(4),
    function(5),
    function(6),
    function(7),
    function(8),
    function(9),
    function(10),
    function(11),
    function(12),
    pressOnlyKey(),  // F13..F35: keys the window has no code for either
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    keypad('0'),  // 57399
    keypad('1'),
    keypad('2'),
    keypad('3'),
    keypad('4'),
    keypad('5'),
    keypad('6'),
    keypad('7'),
    keypad('8'),
    keypad('9'),
    keypad('.'),
    keypad('/'),
    keypad('*'),
    keypad('-'),
    keypad('+'),
    named(NamedKey::Enter),
    keypad('='),
    keypad(','),
    named(NamedKey::Left),  // 57417: the keypad without NumLock
    named(NamedKey::Right),
    named(NamedKey::Up),
    named(NamedKey::Down),
    named(NamedKey::PgUp),
    named(NamedKey::PgDn),
    named(NamedKey::Home),
    named(NamedKey::End),
    named(NamedKey::Ins),
    named(NamedKey::Del),
    named(NamedKey::Centre),
    pressOnlyKey(),  // 57428..57440: media and volume keys
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),  // 57441..57454: the modifier keys alone
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
    pressOnlyKey(),
};
static_assert(std::size(kKittyFunctionalKeys) == 57454 - kKittyFirstFunctional + 1);
static_assert(kKittyFunctionalKeys[57362 - kKittyFirstFunctional].named == NamedKey::Pause);
static_assert(kKittyFunctionalKeys[57375 - kKittyFirstFunctional].value == 12);
static_assert(kKittyFunctionalKeys[57399 - kKittyFirstFunctional].value == '0');
static_assert(kKittyFunctionalKeys[57414 - kKittyFirstFunctional].named == NamedKey::Enter);
static_assert(kKittyFunctionalKeys[57417 - kKittyFirstFunctional].named == NamedKey::Left);
static_assert(kKittyFunctionalKeys[57427 - kKittyFirstFunctional].named == NamedKey::Centre);

template <typename Code, size_t N>
std::optional<KeyMeaning> lookUp(const TableEntry<Code> (&table)[N], Code code) {
  for (const auto& entry : table) {
    if (entry.code == code) return entry.meaning;
  }
  return std::nullopt;
}

// A letter key by its final byte: the shared table first, then the introducer's own.
template <size_t N>
std::optional<KeyMeaning> letterKey(const TableEntry<char> (&own)[N], char final) {
  if (const auto meaning = lookUp(kCursorAndFunctionKeys, final)) return meaning;
  return lookUp(own, final);
}

std::optional<KeyMeaning> kittyFunctionalKey(int code) {
  const int index = code - kKittyFirstFunctional;
  if (index < 0 || static_cast<size_t>(index) >= std::size(kKittyFunctionalKeys)) return std::nullopt;
  return kKittyFunctionalKeys[static_cast<size_t>(index)];
}

// The modifiers and event type of a sequence's modifier parameter (1 + a bit field: Shift 1, Alt 2,
// Ctrl 4; the others, Super, Meta and the lock keys, change nothing the window sees).
struct Modifiers {
  KeyModifiers held;
  bool release = false;
};

// The parameters of a control sequence: fields by ';', sub-parameters by ':', an empty one -1.
struct Parameters {
  char marker = 0;
  std::vector<std::vector<int>> fields;
  std::string intermediates;

  // The first number of field `index`, or `otherwise` where it is missing or empty.
  int number(size_t index, int otherwise) const {
    if (index >= fields.size() || fields[index].empty() || fields[index][0] < 0) return otherwise;
    return fields[index][0];
  }
  int sub(size_t index, size_t subIndex, int otherwise) const {
    if (index >= fields.size() || subIndex >= fields[index].size() || fields[index][subIndex] < 0) {
      return otherwise;
    }
    return fields[index][subIndex];
  }
};

// Splits the bytes between a sequence's introducer and its final byte; none when they break the
// order marker, parameters, intermediates.
std::optional<Parameters> parseParameters(std::string_view body) {
  Parameters parameters;
  size_t at = 0;
  if (at < body.size() && body[at] >= 0x3C && body[at] <= 0x3F) parameters.marker = body[at++];
  std::vector<int> field;
  int value = -1;
  bool any = false;
  for (; at < body.size() && body[at] >= 0x30 && body[at] <= 0x3B; ++at) {
    any = true;
    const char c = body[at];
    if (c >= '0' && c <= '9') {
      value = value < 0 ? 0 : value;
      value = value > (TerminalReply::kMaxParameter - (c - '0')) / 10 ? TerminalReply::kMaxParameter
                                                                      : value * 10 + (c - '0');
    } else {
      field.push_back(value);
      value = -1;
      if (c == ';') parameters.fields.push_back(std::exchange(field, {}));
    }
  }
  if (any) {
    field.push_back(value);
    parameters.fields.push_back(std::move(field));
  }
  for (; at < body.size() && body[at] >= 0x20 && body[at] <= 0x2F; ++at) parameters.intermediates += body[at];
  if (at != body.size()) return std::nullopt;
  return parameters;
}

Modifiers modifiersOf(const Parameters& parameters, size_t field, bool alt) {
  const int value = parameters.number(field, 1);
  const int bits = value >= 1 ? value - 1 : 0;
  Modifiers modifiers;
  modifiers.held = {(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0 || alt};
  modifiers.release = parameters.sub(field, 1, 1) == 3;
  return modifiers;
}

// A typed character: its code page 437 code, or a press without keystroke where it has none.
KeyEvent typedText(char32_t character) {
  if (const auto code = cp437FromUnicode(character)) return typedCharacter(*code);
  return pressOnly();
}

bool isAsciiPrintable(char32_t character) {
  return character >= 0x20 && character < 0x7F;
}

// The US key whose shifted character `character` is, for the keys that have a Ctrl code: terminals
// that report the shifted character (modifyOtherKeys) give Ctrl+Shift+6 as Ctrl+^.
char unshifted(char character) {
  if (character >= 'A' && character <= 'Z') return static_cast<char>(character - 'A' + 'a');
  switch (character) {
    case '{':
      return '[';
    case '|':
      return '\\';
    case '}':
      return ']';
    case '^':
      return '6';
    case '_':
      return '-';
    default:
      return character;
  }
}

// A key of the main block: `key` as the terminal reports it, `shiftedKey` and `baseKey` the
// kitty protocol's alternates (the shifted character, the key's place on a US layout).
KeyEvent characterKeyPress(char32_t key, std::optional<char32_t> shiftedKey, std::optional<char32_t> baseKey,
                           KeyModifiers modifiers) {
  if (!modifiers.ctrl && !modifiers.alt) {
    if (!modifiers.shift) return typedText(key);
    if (shiftedKey) return typedText(*shiftedKey);
    return typedText(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
  }
  char chordKey = 0;
  if (isAsciiPrintable(key)) {
    chordKey = static_cast<char>(key);
  } else if (baseKey && isAsciiPrintable(*baseKey)) {
    chordKey = static_cast<char>(*baseKey);
  }
  if (chordKey >= 'A' && chordKey <= 'Z') chordKey = unshifted(chordKey);
  std::optional<char> digit;
  if (baseKey && *baseKey >= '0' && *baseKey <= '9') {
    digit = static_cast<char>(*baseKey);
  } else if (chordKey >= '0' && chordKey <= '9') {
    digit = chordKey;
  }
  if (!modifiers.alt) chordKey = unshifted(chordKey);
  return chordPress(chordKey, digit, modifiers);
}

KeyEvent meaningPress(const KeyMeaning& meaning, KeyModifiers modifiers) {
  modifiers.shift = modifiers.shift || meaning.shift;
  modifiers.ctrl = modifiers.ctrl || meaning.ctrl;
  switch (meaning.kind) {
    case KeyMeaning::Kind::Named:
      return namedKeyPress(meaning.named, modifiers);
    case KeyMeaning::Kind::Function:
      return functionKeyPress(meaning.value, modifiers);
    case KeyMeaning::Kind::Keypad:
      // The keypad's characters type through text, which Ctrl and Alt hold back, as in the window.
      if (modifiers.ctrl || modifiers.alt) return pressOnly();
      return typedCharacter(static_cast<uint8_t>(meaning.value));
    case KeyMeaning::Kind::PressOnly:
      break;
  }
  return pressOnly();
}

// A key reported by its code: Unicode for a character key (kitty, modifyOtherKeys), the C0 codes
// for Enter, Tab, Esc and Backspace, the Private Use Area for kitty's functional keys.
std::optional<KeyEvent> codedKeyPress(int code, std::optional<char32_t> shiftedKey,
                                      std::optional<char32_t> baseKey, KeyModifiers modifiers) {
  switch (code) {
    case kTab:
      return namedKeyPress(NamedKey::Tab, modifiers);
    case kEnter:
      return namedKeyPress(NamedKey::Enter, modifiers);
    case kEscape:
      return namedKeyPress(NamedKey::Escape, modifiers);
    case kBackspace:
    case kCtrlBackspace:
      return namedKeyPress(NamedKey::Backspace, modifiers);
    default:
      break;
  }
  if (const auto meaning = kittyFunctionalKey(code)) return meaningPress(*meaning, modifiers);
  const bool character = code >= 0x20 && code <= 0x10FFFF && !(code >= 0x7F && code < 0xA0) &&
                         !(code >= 0xD800 && code < 0xE000) && !(code >= 0xE000 && code < 0xF900);
  if (!character) return std::nullopt;
  return characterKeyPress(static_cast<char32_t>(code), shiftedKey, baseKey, modifiers);
}

// A control byte, alone or after ESC (Alt): Tab, Enter and Backspace, or Ctrl with the key whose
// byte it is. Line feed is Enter: tmux sends it for the keypad's Enter.
KeyEvent controlBytePress(uint8_t byte, bool alt) {
  switch (byte) {
    case kTab:
      return namedKeyPress(NamedKey::Tab, {false, false, alt});
    case kCtrlJ:
    case kEnter:
      return namedKeyPress(NamedKey::Enter, {false, false, alt});
    case kCtrlBackspace:
      return namedKeyPress(NamedKey::Backspace, {false, false, alt});
    default:
      break;
  }
  static constexpr std::string_view kAfterLetters = "[\\]6-";  // bytes 27..31
  const char key = byte == 0    ? ' '
                   : byte <= 26 ? static_cast<char>('a' + byte - 1)
                                : kAfterLetters[byte - 27];
  return chordPress(key, key == '6' ? std::optional<char>('6') : std::nullopt, {false, true, alt});
}

// Alt with a printable character (ESC and the character).
KeyEvent altCharacterPress(char32_t character) {
  return characterKeyPress(character, std::nullopt, std::nullopt, {false, false, true});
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

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes) {
  for (const char byte : bytes) step(static_cast<uint8_t>(byte));
  return std::exchange(keys_, {});
}

std::vector<KeyEvent> KeyDecoder::flush() {
  switch (state_) {
    case State::Escape:
      keys_.push_back(typedCharacter(kEscape));
      break;
    case State::EscapeEscape:
      keys_.push_back(typedCharacter(kEscape));
      keys_.push_back(typedCharacter(kEscape));
      break;
    case State::Csi:
    case State::Ss3:
    case State::StringStart:
      if (held_.size() == introducerBytes()) {
        abortIntroducer();
        return std::exchange(keys_, {});
      }
      break;
    default:
      break;
  }
  finish();
  return std::exchange(keys_, {});
}

std::vector<TerminalReply> KeyDecoder::takeReplies() {
  return std::exchange(replies_, {});
}

void KeyDecoder::finish() {
  state_ = State::Ground;
  held_.clear();
  alt_ = false;
}

// A byte that cannot continue what is held: what is held is malformed and swallowed, and the byte
// starts afresh.
void KeyDecoder::restart(uint8_t byte) {
  finish();
  step(byte);
}

// A byte that cannot continue the control sequence held: right after its introducer, the
// introducer was Alt with a key; later, the sequence is malformed.
void KeyDecoder::cannotContinue(uint8_t byte) {
  if (held_.size() == introducerBytes()) {
    abortIntroducer();
    step(byte);
  } else {
    restart(byte);
  }
}

void KeyDecoder::append(uint8_t byte) {
  held_ += static_cast<char>(byte);
}

// ESC and the byte that would have begun a sequence, with nothing after it: Alt with that key
// (and, after ESC ESC, an Esc before it).
void KeyDecoder::abortIntroducer() {
  const auto key = static_cast<uint8_t>(held_.back());
  if (alt_) keys_.push_back(typedCharacter(kEscape));
  finish();
  keys_.push_back(altCharacterPress(key));
}

// The first byte of a character of several bytes, after ESC when `alt`; a byte that cannot begin
// one (a stray continuation byte, an invalid lead) is swallowed, with the ESC.
void KeyDecoder::startCharacter(uint8_t lead, bool alt) {
  finish();
  const size_t length = utf8Length(lead);
  if (length == 0) return;
  append(lead);
  alt_ = alt;
  utf8Remaining_ = static_cast<int>(length) - 1;
  state_ = State::Utf8;
}

// The control string held ends with `terminator`: BEL, or the \ after the ESC already held.
void KeyDecoder::endControlString(uint8_t terminator) {
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::ControlString;
  reply.introducer = held_[1];
  const size_t textEnd = held_.size() - (terminator == kBell ? 0 : 1);
  reply.text = held_.substr(2, textEnd - 2);
  reply.bytes = held_ + static_cast<char>(terminator);
  finish();
  keepReply(std::move(reply));
}

void KeyDecoder::step(uint8_t byte) {
  const size_t introducerBytes = this->introducerBytes();
  switch (state_) {
    case State::Ground:
      if (byte == kEsc) {
        held_.assign(1, static_cast<char>(kEsc));
        state_ = State::Escape;
      } else if (byte >= 0x80) {
        startCharacter(byte, false);
      } else if (byte < 0x20 || byte == 0x7F) {
        keys_.push_back(controlBytePress(byte, false));
      } else {
        keys_.push_back(typedCharacter(byte));
      }
      return;

    case State::Escape:
      switch (byte) {
        case '[':
          append(byte);
          state_ = State::Csi;
          return;
        case 'O':
          append(byte);
          state_ = State::Ss3;
          return;
        case 'P':
        case ']':
        case '_':
          append(byte);
          state_ = State::StringStart;
          return;
        case kEsc:
          append(byte);
          state_ = State::EscapeEscape;
          return;
        default:
          break;
      }
      if (byte >= 0x80) return startCharacter(byte, true);
      finish();
      keys_.push_back(byte < 0x20 || byte == 0x7F ? controlBytePress(byte, true) : altCharacterPress(byte));
      return;

    case State::EscapeEscape:
      if (byte == '[' || byte == 'O') {
        append(byte);
        alt_ = true;
        state_ = byte == '[' ? State::Csi : State::Ss3;
        return;
      }
      // Not a sequence after all: the first ESC was the Esc key.
      keys_.push_back(typedCharacter(kEscape));
      restart(kEsc);
      step(byte);
      return;

    case State::Utf8: {
      const bool second = held_.size() == 1;
      const auto lead = static_cast<uint8_t>(held_[0]);
      if (second ? !validSecondByte(lead, byte) : (byte & 0xC0) != 0x80) return restart(byte);
      append(byte);
      if (--utf8Remaining_ == 0) decodeCharacter();
      return;
    }

    case State::Csi:
      if (held_.size() == introducerBytes && byte == '[') {
        append(byte);
        state_ = State::LinuxFunction;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        append(byte);
        decodeControlSequence();
      } else if (byte >= 0x20 && byte <= 0x3F) {
        append(byte);
        // rxvt ends Shift with an editing or function key in $, which is otherwise an
        // intermediate byte: after a lone number it is the end.
        if (byte == '$' && held_.size() > introducerBytes + 1 &&
            held_.find_first_not_of("0123456789", introducerBytes) == held_.size() - 1) {
          decodeControlSequence();
        } else if (held_.size() >= kMaxSequenceBytes) {
          held_.clear();
          state_ = State::SkipCsi;
        }
      } else {
        cannotContinue(byte);
      }
      return;

    case State::LinuxFunction:
      if (byte >= 'A' && byte <= 'E') {
        const bool alt = alt_;
        finish();
        keys_.push_back(functionKeyPress(byte - 'A' + 1, {false, false, alt}));
      } else if (byte >= 0x20 && byte <= 0x7E) {
        finish();
      } else {
        restart(byte);
      }
      return;

    case State::Ss3:
      if (byte >= 0x40 && byte <= 0x7E) {
        append(byte);
        decodeSs3();
      } else if (byte >= 0x30 && byte <= 0x3B && held_.size() < introducerBytes + 8) {
        append(byte);
      } else {
        cannotContinue(byte);
      }
      return;

    case State::StringStart:
      if (beginsControlString(held_.back(), byte)) {
        append(byte);
        state_ = State::String;
      } else {
        abortIntroducer();
        step(byte);
      }
      return;

    case State::String:
      if (byte == kEsc) {
        append(byte);
        state_ = State::StringEscape;
      } else if (byte == kBell) {
        endControlString(byte);
      } else if (held_.size() + 1 >= kMaxSequenceBytes) {
        held_.clear();
        state_ = State::SkipString;
      } else {
        append(byte);
      }
      return;

    case State::StringEscape:
      if (byte == '\\') {
        endControlString(byte);
      } else {
        // The string was cut short by another sequence: it is swallowed, the ESC begins anew.
        restart(kEsc);
        step(byte);
      }
      return;

    case State::SkipCsi:
      if (byte >= 0x40 && byte <= 0x7E) {
        finish();
      } else if (byte < 0x20 || byte > 0x3F) {
        restart(byte);
      }
      return;

    case State::SkipString:
      if (byte == kEsc) {
        state_ = State::SkipStringEscape;
      } else if (byte == kBell) {
        finish();
      }
      return;

    case State::SkipStringEscape:
      if (byte == '\\') {
        finish();
      } else {
        restart(kEsc);
        step(byte);
      }
      return;
  }
}

void KeyDecoder::decodeCharacter() {
  size_t at = 0;
  const std::optional<char32_t> character = decodeUtf8(held_, at);
  const bool alt = alt_;
  finish();
  if (!character) return;
  keys_.push_back(alt ? altCharacterPress(*character) : typedText(*character));
}

void KeyDecoder::decodeSs3() {
  const size_t introducerBytes = this->introducerBytes();
  const auto final = held_.back();
  const auto parameters =
      parseParameters(std::string_view(held_).substr(introducerBytes, held_.size() - introducerBytes - 1));
  const bool alt = alt_;
  finish();
  const auto meaning = letterKey(kSs3OnlyKeys, final);
  if (!parameters || !meaning || parameters->marker != 0 || !parameters->intermediates.empty() ||
      parameters->fields.size() > 2) {
    return;
  }
  // Old terminals put the modifier straight after SS3 (ESC O 5 A), newer ones as the second field.
  const Modifiers modifiers = modifiersOf(*parameters, parameters->fields.size() == 2 ? 1 : 0, alt);
  if (!modifiers.release) keys_.push_back(meaningPress(*meaning, modifiers.held));
}

void KeyDecoder::decodeControlSequence() {
  const size_t introducerBytes = this->introducerBytes();
  const char final = held_.back();
  const std::string bytes = held_;
  const bool alt = alt_;
  finish();
  const auto parsed =
      parseParameters(std::string_view(bytes).substr(introducerBytes, bytes.size() - introducerBytes - 1));
  if (!parsed) return;
  const Parameters& parameters = *parsed;

  // A modified F3 and a cursor position report look alike (CSI 1;2R); the key wins, and a host
  // that wants the cursor asks for the form with the private marker (CSI ? 6 n).
  const bool modifiedF3 = final == 'R' && parameters.marker == 0 && parameters.fields.size() == 2 &&
                          parameters.number(0, 1) == 1 && parameters.number(1, 1) >= 2 &&
                          parameters.number(1, 1) <= 255;
  const bool cursorPosition = final == 'R' && !modifiedF3 && !parameters.fields.empty();
  const bool reply = parameters.marker != 0 || final == 't' || final == 'n' ||
                     (final == 'y' && parameters.intermediates == "$") || cursorPosition;
  if (reply) {
    if (alt) return;  // an ESC before a reply: not from the terminal's answer, swallowed
    TerminalReply answer;
    answer.marker = parameters.marker;
    for (const auto& field : parameters.fields)
      answer.parameters.push_back(field.empty() ? 0 : std::max(field[0], 0));
    answer.intermediates = parameters.intermediates;
    answer.final = final;
    answer.bytes = bytes;
    keepReply(std::move(answer));
    return;
  }
  if (!parameters.intermediates.empty()) return;

  if (final == 'u') {
    // kitty: CSI code[:shifted[:base]] ; modifiers[:event] ; text u
    if (parameters.fields.empty()) return;
    const int code = parameters.number(0, -1);
    const int shiftedKey = parameters.sub(0, 1, -1);
    const int baseKey = parameters.sub(0, 2, -1);
    const Modifiers modifiers = modifiersOf(parameters, 1, alt);
    if (code < 0 || modifiers.release) return;
    const auto asCharacter = [](int value) {
      return value > 0 && value <= 0x10FFFF ? std::optional<char32_t>(static_cast<char32_t>(value))
                                            : std::nullopt;
    };
    if (auto event = codedKeyPress(code, asCharacter(shiftedKey), asCharacter(baseKey), modifiers.held)) {
      keys_.push_back(*event);
    }
    return;
  }

  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const int number = parameters.number(0, -1);
    if (number < 0 || parameters.fields.size() > (final == '~' ? 3U : 1U)) return;
    Modifiers modifiers = modifiersOf(parameters, 1, alt);
    if (modifiers.release) return;
    if (final == '$' || final == '@') modifiers.held.shift = true;  // rxvt: Shift, Ctrl+Shift
    if (final == '^' || final == '@') modifiers.held.ctrl = true;   // rxvt: Ctrl
    if (final == '~' && number == 27 && parameters.fields.size() == 3) {
      // modifyOtherKeys: CSI 27 ; modifiers ; code ~
      if (auto event = codedKeyPress(parameters.number(2, -1), std::nullopt, std::nullopt, modifiers.held)) {
        keys_.push_back(*event);
      }
      return;
    }
    if (parameters.fields.size() > 2) return;
    if (const auto meaning =
            number >= kKittyFirstFunctional ? kittyFunctionalKey(number) : lookUp(kTildeKeys, number)) {
      keys_.push_back(meaningPress(*meaning, modifiers.held));
    }
    return;
  }

  const auto meaning = letterKey(kCsiOnlyKeys, final);
  if (!meaning || parameters.fields.size() > 2) return;
  // The lower-case forms (rxvt's Shift+arrows) never carry parameters; the others carry 1;modifiers.
  if (final >= 'a' && final <= 'z' && !parameters.fields.empty()) return;
  if (parameters.fields.size() == 2 && parameters.number(0, 1) != 1) return;
  if (parameters.fields.size() == 1 && parameters.number(0, 1) != 1) return;
  const Modifiers modifiers = modifiersOf(parameters, 1, alt);
  if (!modifiers.release) keys_.push_back(meaningPress(*meaning, modifiers.held));
}

void KeyDecoder::keepReply(TerminalReply reply) {
  if (replies_.size() < kMaxHeldReplies) replies_.push_back(std::move(reply));
}

}  // namespace zan::platform::term
