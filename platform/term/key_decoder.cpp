// The decoder of what the framed sequences mean: tables from each terminal's sequences to the keys
// of the key table, which then decides what a key with its modifiers types, and one function for
// each family of sequences.
#include "platform/term/key_decoder.h"

#include <iterator>
#include <optional>
#include <utility>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/key_press.h"

namespace zan::platform::term {

namespace {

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

// A character, after ESC when `alt`: what it types, or Alt with its key.
KeyEvent characterKey(char32_t character, bool alt) {
  if (alt) return altCharacterPress(character);
  return character < 0x80 ? typedCharacter(static_cast<uint8_t>(character)) : typedText(character);
}

// kitty: CSI code[:shifted[:base]] ; modifiers[:event] ; text u
std::optional<KeyEvent> kittyKey(const Parameters& parameters, bool alt) {
  if (parameters.fields() == 0) return std::nullopt;
  const int code = parameters.number(0, -1);
  const Modifiers modifiers = modifiersOf(parameters, 1, alt);
  if (code < 0 || modifiers.release) return std::nullopt;
  const auto asCharacter = [](int value) {
    return value > 0 && value <= 0x10FFFF ? std::optional<char32_t>(static_cast<char32_t>(value))
                                          : std::nullopt;
  };
  return codedKeyPress(code, asCharacter(parameters.sub(0, 1, -1)), asCharacter(parameters.sub(0, 2, -1)),
                       modifiers.held);
}

// xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
bool isModifyOtherKeys(const Sequence& sequence) {
  return sequence.final == '~' && sequence.parameters.number(0, -1) == 27 &&
         sequence.parameters.fields() == 3;
}

std::optional<KeyEvent> modifyOtherKeysKey(const Parameters& parameters, bool alt) {
  const Modifiers modifiers = modifiersOf(parameters, 1, alt);
  if (modifiers.release) return std::nullopt;
  return codedKeyPress(parameters.number(2, -1), std::nullopt, std::nullopt, modifiers.held);
}

// The editing and function keys by number: CSI number [; modifiers] ~, rxvt's CSI number $ (Shift),
// ^ (Ctrl) and @ (Ctrl+Shift), and kitty's functional keys that come as CSI code ~.
std::optional<KeyEvent> numberedKey(const Sequence& sequence) {
  const Parameters& parameters = sequence.parameters;
  const char final = sequence.final;
  const int number = parameters.number(0, -1);
  if (number < 0 || parameters.fields() > (final == '~' ? 2U : 1U)) return std::nullopt;
  Modifiers modifiers = modifiersOf(parameters, 1, sequence.alt);
  if (modifiers.release) return std::nullopt;
  if (final == '$' || final == '@') modifiers.held.shift = true;
  if (final == '^' || final == '@') modifiers.held.ctrl = true;
  const auto meaning =
      number >= kKittyFirstFunctional ? kittyFunctionalKey(number) : lookUp(kTildeKeys, number);
  if (!meaning) return std::nullopt;
  return meaningPress(*meaning, modifiers.held);
}

// The cursor keys, the keypad's centre, F1..F4 and Shift+Tab: CSI [1;modifiers] letter, and rxvt's
// Shift+arrows as CSI lower-case letter.
std::optional<KeyEvent> csiLetterKey(const Sequence& sequence) {
  const Parameters& parameters = sequence.parameters;
  const char final = sequence.final;
  const auto meaning = letterKey(kCsiOnlyKeys, final);
  if (!meaning || parameters.fields() > 2) return std::nullopt;
  // The lower-case forms never carry parameters; the others carry 1;modifiers.
  if (final >= 'a' && final <= 'z' && parameters.fields() != 0) return std::nullopt;
  if (parameters.fields() != 0 && parameters.number(0, 1) != 1) return std::nullopt;
  const Modifiers modifiers = modifiersOf(parameters, 1, sequence.alt);
  if (modifiers.release) return std::nullopt;
  return meaningPress(*meaning, modifiers.held);
}

std::optional<KeyEvent> controlSequenceKey(const Sequence& sequence) {
  if (!sequence.parameters.intermediates().empty()) return std::nullopt;
  const char final = sequence.final;
  if (final == 'u') return kittyKey(sequence.parameters, sequence.alt);
  if (isModifyOtherKeys(sequence)) return modifyOtherKeysKey(sequence.parameters, sequence.alt);
  if (final == '~' || final == '$' || final == '^' || final == '@') return numberedKey(sequence);
  return csiLetterKey(sequence);
}

// SS3 letter: the cursor keys and F1..F4 in application mode, rxvt's Ctrl+arrows, the keypad in
// application mode. Old terminals put the modifier straight after SS3 (ESC O 5 A), newer ones as
// the second field.
std::optional<KeyEvent> ss3Key(const Sequence& sequence) {
  const Parameters& parameters = sequence.parameters;
  const auto meaning = letterKey(kSs3OnlyKeys, sequence.final);
  if (!meaning || parameters.fields() > 2) return std::nullopt;
  const Modifiers modifiers = modifiersOf(parameters, parameters.fields() == 2 ? 1 : 0, sequence.alt);
  if (modifiers.release) return std::nullopt;
  return meaningPress(*meaning, modifiers.held);
}

// The Linux console's F1..F5: ESC [ [ A..E.
std::optional<KeyEvent> linuxFunctionKey(const Sequence& sequence) {
  if (sequence.final < 'A' || sequence.final > 'E') return std::nullopt;
  return functionKeyPress(sequence.final - 'A' + 1, {false, false, sequence.alt});
}

// The key a sequence that is no reply stands for, if any.
std::optional<KeyEvent> keyOf(const Sequence& sequence) {
  switch (sequence.kind) {
    case Sequence::Kind::Character:
      return characterKey(sequence.character, sequence.alt);
    case Sequence::Kind::Control:
      return controlBytePress(static_cast<uint8_t>(sequence.character), sequence.alt);
    case Sequence::Kind::Escape:
      return typedCharacter(kEscape);
    case Sequence::Kind::ControlSequence:
      return controlSequenceKey(sequence);
    case Sequence::Kind::Ss3:
      return ss3Key(sequence);
    case Sequence::Kind::LinuxFunction:
      return linuxFunctionKey(sequence);
    case Sequence::Kind::ControlString:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes) {
  parser_.feed(bytes, *this);
  return std::exchange(keys_, {});
}

std::vector<KeyEvent> KeyDecoder::flush() {
  parser_.flush(*this);
  return std::exchange(keys_, {});
}

std::vector<TerminalReply> KeyDecoder::takeReplies() {
  return std::exchange(replies_, {});
}

void KeyDecoder::take(const Sequence& sequence) {
  // Only control sequences and strings can be replies: the characters, which are most of the
  // input, need not be asked.
  const bool mayBeReply =
      sequence.kind == Sequence::Kind::ControlSequence || sequence.kind == Sequence::Kind::ControlString;
  if (std::optional<TerminalReply> reply = mayBeReply ? replyOf(sequence) : std::nullopt) {
    // An ESC before a reply: not from the terminal's answer, swallowed.
    if (!sequence.alt && replies_.size() < kMaxHeldReplies) replies_.push_back(std::move(*reply));
    return;
  }
  if (const std::optional<KeyEvent> key = keyOf(sequence)) keys_.push_back(*key);
}

}  // namespace zan::platform::term
