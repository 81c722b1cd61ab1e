// The terminal's key decoder: for each terminal, the bytes its keys send (recorded from xterm 379,
// xterm -kt vt220, urxvt 9.30, tmux 3.3a and kitty 0.26.5, and the Linux kernel's keymap) give the
// keystroke the same key gives in the window; the lone Escape after its pause; UTF-8; replies set
// apart from keys; malformed and hostile input swallowed within bounds.
#include "platform/term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/term/keyboard_modes.h"
#include "tests/term/input_bytes.h"

namespace zan::platform::term {
namespace {

using testing::csi;
using testing::esc;
using testing::ss3;

// Key events as text, so that a failing case shows what came instead.
std::string describe(const KeyEvent& event) {
  // Each listed kind returns from its own label, and leaving out a default lets a compiler that
  // checks enum switches warn when a new kind has no text here.
  switch (event.kind) {
    case KeyEvent::Kind::Break:
      // A break that also carries a keystroke gets a text of its own, so a match with kBreak
      // proves that no keystroke came with it.
      return event.keystroke ? "break with a keystroke" : "break";
    case KeyEvent::Kind::Press:
      // The empty keystroke has to be ruled out before the next line reads through it. A bare
      // "press" is what the cases expect for a key that types nothing.
      if (!event.keystroke) return "press";
      // The word in front keeps two number ranges apart: "scan 72" is the Up key, while "typed 72"
      // is a capital H. Without it a mix-up of the two would pass unnoticed.
      return (event.keystroke->extended ? "scan " : "typed ") + std::to_string(event.keystroke->code);
    case KeyEvent::Kind::Text:
      return "text";
    case KeyEvent::Kind::Close:
      return "close";
  }
  // Reached only if `kind` holds a value outside the labels above; the text matches no expected
  // one, so the comparison fails visibly.
  return "?";
}
// Order and number of events are kept, so comparing two such lists also catches a key that is
// missing, doubled or out of turn.
std::vector<std::string> describe(const std::vector<KeyEvent>& events) {
  std::vector<std::string> out;
  for (const KeyEvent& event : events) out.push_back(describe(event));
  return out;
}

// Has to build exactly the text that describe() gives an event whose keystroke is not extended:
// typed(13) is "typed 13". A change to one wording needs the same change in the other.
std::string typed(int code) {
  return "typed " + std::to_string(code);
}
// The counterpart for extended keystrokes: scan(72) is "scan 72", again letter for letter what
// describe() returns.
std::string scan(int code) {
  return "scan " + std::to_string(code);
}
// A press that types nothing is still one event. Cases expecting {kPress} therefore differ from
// those expecting {}, where the bytes must give no event at all.
const std::string kPress = "press";
const std::string kBreak = "break";

// The keys of `bytes` fed whole, then the pause.
std::vector<std::string> decodeWhole(const std::string& bytes) {
  // A new decoder for each call, so that bytes held from one case cannot change the keys of the
  // next.
  KeyDecoder decoder;
  std::vector<KeyEvent> events = decoder.feed(bytes);
  // The flush stands for the pause and can add keys of its own: for a single ESC byte, feed()
  // returns nothing and typed(27) comes only from here.
  for (const KeyEvent& event : decoder.flush()) events.push_back(event);
  // Whatever the bytes were, whole, cut off or malformed, nothing may stay held once the pause has
  // passed.
  EXPECT_FALSE(decoder.pending());
  return describe(events);
}

// The keys of `bytes` fed one byte at a time, then the pause.
std::vector<std::string> decodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  for (const char byte : bytes) {
    // The string is built with a count of one, so a zero byte is fed as a byte too; built from a C
    // string it would be empty and the case would test nothing.
    for (const KeyEvent& event : decoder.feed(std::string(1, byte))) events.push_back(event);
  }
  // Flushed once at the end and not after each byte. A flush right after the ESC of Alt+q would
  // give typed(27) and then typed(113) in place of the one scan(16).
  for (const KeyEvent& event : decoder.flush()) events.push_back(event);
  return describe(events);
}

// One row of a table: `key` only names the case in a failure's trace, while `bytes` and `expected`
// are what is checked.
struct KeyCase {
  const char* key;
  // A std::string and not a C string because some cases hold a zero byte, written std::string(1,
  // '\0') to give it its length.
  std::string bytes;
  // The events in the order they must come, including those the final flush adds. An empty list
  // means that the bytes are swallowed without even a press.
  std::vector<std::string> expected;
};

// Runs each case through both ways of feeding. EXPECT does not stop the loop, so one run shows all
// failing rows of a table.
void expectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(decodeWhole(c.bytes), c.expected);
    // A read may end anywhere inside a sequence, so the split must not matter. For Ctrl+Left the
    // six bytes ESC [ 1 ; 5 D come one by one, and only the D may complete the key, giving
    // scan(115).
    EXPECT_EQ(decodeByteByByte(c.bytes), c.expected);
  }
}

// xterm 379 with metaSendsEscape and modifyOtherKeys set: the keys with sequences of their own.
TEST(TermKeyDecoderTest, Xterm) {
  // The second parameter is one more than the sum of Shift 1, Alt 2 and Ctrl 4. In CSI 1;7Q, 7 - 1
  // = 6 is Ctrl with Alt, and as Alt wins, F2 gives 105. F1 to F10 run upwards from 59 plain, 84
  // with Shift, 94 with Ctrl and 104 with Alt. F11 and F12 lie outside those runs, in pairs
  // starting at 133, 135, 137 and 139.
  expectKeys({
      {"Enter", "\r", {typed(13)}},
      {"Esc", esc(""), {typed(27)}},
      {"Tab", "\t", {typed(9)}},
      {"Shift+Tab", csi("Z"), {scan(15)}},
      {"Backspace", "\x7f", {typed(8)}},
      {"a", "a", {typed(97)}},
      {"e acute", "\xc3\xa9", {typed(130)}},
      {"Home", csi("H"), {scan(71)}},
      {"Up", csi("A"), {scan(72)}},
      {"PgUp", csi("5~"), {scan(73)}},
      {"Left", csi("D"), {scan(75)}},
      {"Right", csi("C"), {scan(77)}},
      {"End", csi("F"), {scan(79)}},
      {"Down", csi("B"), {scan(80)}},
      {"PgDn", csi("6~"), {scan(81)}},
      {"Ins", csi("2~"), {scan(82)}},
      {"Del", csi("3~"), {scan(83)}},
      {"Shift+Home", csi("1;2H"), {scan(71)}},
      {"Ctrl+Left", csi("1;5D"), {scan(115)}},
      {"Ctrl+Right", csi("1;5C"), {scan(116)}},
      {"Ctrl+End", csi("1;5F"), {scan(117)}},
      {"Ctrl+PgDn", csi("6;5~"), {scan(118)}},
      {"Ctrl+Home", csi("1;5H"), {scan(119)}},
      {"Ctrl+PgUp", csi("5;5~"), {scan(132)}},
      {"Ctrl+Up types nothing", csi("1;5A"), {kPress}},
      {"Ctrl+Del types nothing", csi("3;5~"), {kPress}},
      {"Alt+Left types nothing", csi("1;3D"), {kPress}},
      {"Alt+Up types nothing", csi("1;3A"), {kPress}},
      {"keypad 5 without NumLock", csi("E"), {kPress}},
      {"Ctrl+keypad 4", csi("1;5D"), {scan(115)}},
      {"keypad minus", "-", {typed(45)}},
      {"keypad 7 with NumLock", "7", {typed(55)}},
      {"Shift+keypad 7 with NumLock", csi("1;2H"), {scan(71)}},
      {"keypad Enter, application keypad", ss3("M"), {typed(13)}},
      {"keypad minus, application keypad", ss3("m"), {typed(45)}},
      {"keypad plus, application keypad", ss3("k"), {typed(43)}},
      {"keypad star, application keypad", ss3("j"), {typed(42)}},
      {"keypad slash, application keypad", ss3("o"), {typed(47)}},
      {"F1", ss3("P"), {scan(59)}},
      {"F2", ss3("Q"), {scan(60)}},
      {"F3", ss3("R"), {scan(61)}},
      {"F4", ss3("S"), {scan(62)}},
      {"F5", csi("15~"), {scan(63)}},
      {"F6", csi("17~"), {scan(64)}},
      {"F10", csi("21~"), {scan(68)}},
      {"F11", csi("23~"), {scan(133)}},
      {"F12", csi("24~"), {scan(134)}},
      {"Shift+F1", csi("1;2P"), {scan(84)}},
      {"Shift+F3", csi("1;2R"), {scan(86)}},
      {"Shift+F5", csi("15;2~"), {scan(88)}},
      {"Shift+F10", csi("21;2~"), {scan(93)}},
      {"Shift+F11", csi("23;2~"), {scan(135)}},
      {"Shift+F12", csi("24;2~"), {scan(136)}},
      {"Ctrl+F1", csi("1;5P"), {scan(94)}},
      {"Ctrl+F3", csi("1;5R"), {scan(96)}},
      {"Ctrl+F5", csi("15;5~"), {scan(98)}},
      {"Ctrl+F10", csi("21;5~"), {scan(103)}},
      {"Ctrl+F11", csi("23;5~"), {scan(137)}},
      {"Ctrl+F12", csi("24;5~"), {scan(138)}},
      {"Alt+F1", csi("1;3P"), {scan(104)}},
      {"Alt+F4", csi("1;3S"), {scan(107)}},
      {"Alt+F10", csi("21;3~"), {scan(113)}},
      {"Alt+F11", csi("23;3~"), {scan(139)}},
      {"Alt+F12", csi("24;3~"), {scan(140)}},
      {"Ctrl+Shift+F2: Ctrl wins", csi("1;6Q"), {scan(95)}},
      {"Ctrl+Alt+F2: Alt wins", csi("1;7Q"), {scan(105)}},
  });
}

// xterm's modifyOtherKeys (level 2): CSI 27 ; modifiers ; code ~, the code as shifted.
TEST(TermKeyDecoderTest, ModifyOtherKeys) {
  // Ctrl with a letter keeps the low five bits of the code, whichever case was sent: 97 gives 1,
  // and 77 from Ctrl+Shift+m gives 13. Some keys need rules of their own: Ctrl+6 is 30 from code
  // 54 as well as from the shifted 94, Ctrl+- is 31, and Ctrl+Enter is 10 and not 13. Alt ignores
  // Shift, so code 69 with modifiers 4 gives the same 18 as a small e.
  expectKeys({
      {"Shift+Enter", csi("27;2;13~"), {typed(13)}},
      {"Ctrl+Enter is a line feed", csi("27;5;13~"), {typed(10)}},
      {"Alt+Esc types nothing", csi("27;3;27~"), {kPress}},
      {"Ctrl+Tab types nothing", csi("27;5;9~"), {kPress}},
      {"Alt+Tab types nothing", csi("27;3;9~"), {kPress}},
      {"Alt+Backspace types nothing", csi("27;3;127~"), {kPress}},
      {"Ctrl+Backspace", csi("27;5;127~"), {typed(127)}},
      {"Shift+a", csi("27;2;65~"), {typed(65)}},
      {"Ctrl+a", csi("27;5;97~"), {typed(1)}},
      {"Ctrl+c", csi("27;5;99~"), {typed(3)}},
      {"Ctrl+h", csi("27;5;104~"), {typed(8)}},
      {"Ctrl+j", csi("27;5;106~"), {typed(10)}},
      {"Ctrl+Shift+m", csi("27;6;77~"), {typed(13)}},
      {"Ctrl+z", csi("27;5;122~"), {typed(26)}},
      {"Ctrl+[", csi("27;5;91~"), {typed(27)}},
      {"Ctrl+\\", csi("27;5;92~"), {typed(28)}},
      {"Ctrl+]", csi("27;5;93~"), {typed(29)}},
      {"Ctrl+6", csi("27;5;54~"), {typed(30)}},
      {"Ctrl+Shift+6", csi("27;6;94~"), {typed(30)}},
      {"Ctrl+-", csi("27;5;45~"), {typed(31)}},
      {"Ctrl+1 types nothing", csi("27;5;49~"), {kPress}},
      {"Ctrl+2 types nothing", csi("27;5;50~"), {kPress}},
      {"Ctrl+3 types nothing", csi("27;5;51~"), {kPress}},
      {"Ctrl+comma types nothing", csi("27;5;44~"), {kPress}},
      {"Ctrl+space types nothing", csi("27;5;32~"), {kPress}},
      {"Alt+q", csi("27;3;113~"), {scan(16)}},
      {"Alt+a", csi("27;3;97~"), {scan(30)}},
      {"Alt+Shift+e", csi("27;4;69~"), {scan(18)}},
      {"Alt+z", csi("27;3;122~"), {scan(44)}},
      {"Ctrl+Alt+x: Alt wins", csi("27;7;120~"), {scan(45)}},
      {"Alt+1", csi("27;3;49~"), {scan(120)}},
      {"Alt+5", csi("27;3;53~"), {scan(124)}},
      {"Alt+0", csi("27;3;48~"), {scan(129)}},
      {"Alt+comma types nothing", csi("27;3;44~"), {kPress}},
      {"Alt+[ types nothing", csi("27;3;91~"), {kPress}},
      {"Alt+Shift+o", csi("27;4;79~"), {scan(24)}},
      {"Alt+Shift+p", csi("27;4;80~"), {scan(25)}},
      {"Ctrl+Alt+6", csi("27;7;54~"), {scan(125)}},
      {"xterm's other form, CSI code ; modifiers u", csi("97;5u"), {typed(1)}},
  });
}

// xterm -kt vt220 and the VT220's own keys: Find/Select for Home/End, F6..F20, PF1..PF4, the keypad.
TEST(TermKeyDecoderTest, Vt220) {
  // F13 to F20 stand for Shift with the key ten lower, so CSI 25~ is 86, the same as Shift+F3.
  // Their numbers skip 27 and 30, so they cannot be had by counting up from 25. On the application
  // keypad each expected character is the final byte less 64: w is 119 and gives 55, the digit 7,
  // and M is 77 and gives 13.
  expectKeys({
      {"Home (Find)", csi("1~"), {scan(71)}},
      {"End (Select)", csi("4~"), {scan(79)}},
      {"Insert Here", csi("2~"), {scan(82)}},
      {"Remove", csi("3~"), {scan(83)}},
      {"Prev Screen", csi("5~"), {scan(73)}},
      {"Next Screen", csi("6~"), {scan(81)}},
      {"Shift+Home", csi("1;2~"), {scan(71)}},
      {"Ctrl+Home", csi("1;5~"), {scan(119)}},
      {"Ctrl+End", csi("4;5~"), {scan(117)}},
      {"PF1 as F1", ss3("P"), {scan(59)}},
      {"PF4 as F4", ss3("S"), {scan(62)}},
      {"F5", csi("15~"), {scan(63)}},
      {"F6", csi("17~"), {scan(64)}},
      {"F11", csi("23~"), {scan(133)}},
      {"F12", csi("24~"), {scan(134)}},
      {"F13 as Shift+F3", csi("25~"), {scan(86)}},
      {"F14 as Shift+F4", csi("26~"), {scan(87)}},
      {"Help (F15) as Shift+F5", csi("28~"), {scan(88)}},
      {"Do (F16) as Shift+F6", csi("29~"), {scan(89)}},
      {"F17 as Shift+F7", csi("31~"), {scan(90)}},
      {"F20 as Shift+F10", csi("34~"), {scan(93)}},
      {"Shift+F1", csi("1;2P"), {scan(84)}},
      {"keypad 7", "7", {typed(55)}},
      {"keypad comma", ",", {typed(44)}},
      {"keypad 7, application keypad", ss3("w"), {typed(55)}},
      {"keypad 0, application keypad", ss3("p"), {typed(48)}},
      {"keypad 9, application keypad", ss3("y"), {typed(57)}},
      {"keypad point, application keypad", ss3("n"), {typed(46)}},
      {"keypad comma, application keypad", ss3("l"), {typed(44)}},
      {"keypad Enter, application keypad", ss3("M"), {typed(13)}},
  });
}

// urxvt 9.30 with metaSendsEscape: Home/End as CSI 7~/8~, $ ^ @ for Shift, Ctrl, Ctrl+Shift, Alt
// as ESC before the whole sequence.
TEST(TermKeyDecoderTest, Rxvt) {
  // Here the final byte carries the modifier: CSI 7~, 7$ and 7^ are Home plain, with Shift and
  // with Ctrl, giving 71, 71 and 119. Arrows differ by introducer as well: CSI a is Shift+Up and
  // types 72, but SS3 a is Ctrl+Up and types nothing. In the Alt rows two ESC bytes come in a row,
  // and ESC ESC [ 11~ must be the one key 104, not Esc followed by F1.
  expectKeys({
      {"Enter", "\r", {typed(13)}},
      {"Alt+Enter types nothing", esc("\r"), {kPress}},
      {"Esc", esc(""), {typed(27)}},
      {"Shift+Tab", csi("Z"), {scan(15)}},
      {"Alt+Tab types nothing", esc("\t"), {kPress}},
      {"Backspace", "\x7f", {typed(8)}},
      {"Alt+Backspace types nothing", esc("\x7f"), {kPress}},
      {"Ctrl+a", "\x01", {typed(1)}},
      {"Ctrl+c", "\x03", {typed(3)}},
      {"Ctrl+h", "\x08", {typed(8)}},
      {"Ctrl+Shift+m", "\r", {typed(13)}},
      {"Ctrl+z", "\x1a", {typed(26)}},
      {"Ctrl+[", esc(""), {typed(27)}},
      {"Ctrl+\\", "\x1c", {typed(28)}},
      {"Ctrl+]", "\x1d", {typed(29)}},
      {"Ctrl+6", "\x1e", {typed(30)}},
      {"Ctrl+-", "\x1f", {typed(31)}},
      {"Ctrl+2 types nothing", std::string(1, '\0'), {kPress}},
      {"Ctrl+space types nothing", std::string(1, '\0'), {kPress}},
      {"Alt+q", esc("q"), {scan(16)}},
      {"Alt+a", esc("a"), {scan(30)}},
      {"Alt+Shift+e", esc("E"), {scan(18)}},
      {"Alt+z", esc("z"), {scan(44)}},
      {"Ctrl+Alt+x: Alt wins", esc("\x18"), {scan(45)}},
      {"Alt+1", esc("1"), {scan(120)}},
      {"Alt+5", esc("5"), {scan(124)}},
      {"Alt+0", esc("0"), {scan(129)}},
      {"Alt+comma types nothing", esc(","), {kPress}},
      {"Alt+[ types nothing", esc("["), {kPress}},
      {"Alt+Shift+o", esc("O"), {scan(24)}},
      {"Alt+Shift+p", esc("P"), {scan(25)}},
      {"Ctrl+Alt+6", esc("\x1e"), {scan(125)}},
      {"Home", csi("7~"), {scan(71)}},
      {"End", csi("8~"), {scan(79)}},
      {"Up", csi("A"), {scan(72)}},
      {"PgUp", csi("5~"), {scan(73)}},
      {"Shift+Home", csi("7$"), {scan(71)}},
      {"Shift+Up", csi("a"), {scan(72)}},
      {"Shift+Right", csi("c"), {scan(77)}},
      {"Ctrl+Left", ss3("d"), {scan(115)}},
      {"Ctrl+Right", ss3("c"), {scan(116)}},
      {"Ctrl+End", csi("8^"), {scan(117)}},
      {"Ctrl+PgDn", csi("6^"), {scan(118)}},
      {"Ctrl+Home", csi("7^"), {scan(119)}},
      {"Ctrl+PgUp", csi("5^"), {scan(132)}},
      {"Ctrl+Up types nothing", ss3("a"), {kPress}},
      {"Ctrl+Del types nothing", csi("3^"), {kPress}},
      {"Alt+Left types nothing", esc(csi("D")), {kPress}},
      {"Alt+Up types nothing", esc(csi("A")), {kPress}},
      {"keypad Home without NumLock", csi("7~"), {scan(71)}},
      {"Ctrl+keypad 4", ss3("d"), {scan(115)}},
      {"Shift+keypad 7 with NumLock", csi("7$"), {scan(71)}},
      {"F1", csi("11~"), {scan(59)}},
      {"F2", csi("12~"), {scan(60)}},
      {"F3", csi("13~"), {scan(61)}},
      {"F4", csi("14~"), {scan(62)}},
      {"F5", csi("15~"), {scan(63)}},
      {"F10", csi("21~"), {scan(68)}},
      {"F11", csi("23~"), {scan(133)}},
      {"F12", csi("24~"), {scan(134)}},
      {"Shift+F3", csi("25~"), {scan(86)}},
      {"Shift+F5", csi("28~"), {scan(88)}},
      {"Shift+F10", csi("34~"), {scan(93)}},
      {"Shift+F11", csi("23$"), {scan(135)}},
      {"Shift+F12", csi("24$"), {scan(136)}},
      {"Ctrl+F1", csi("11^"), {scan(94)}},
      {"Ctrl+F3", csi("13^"), {scan(96)}},
      {"Ctrl+F5", csi("15^"), {scan(98)}},
      {"Ctrl+F10", csi("21^"), {scan(103)}},
      {"Ctrl+F11", csi("23^"), {scan(137)}},
      {"Ctrl+F12", csi("24^"), {scan(138)}},
      {"Ctrl+Shift+F3: Ctrl wins", csi("25^"), {scan(96)}},
      {"Ctrl+Shift+F11", csi("23@"), {scan(137)}},
      {"Alt+F1", esc(csi("11~")), {scan(104)}},
      {"Alt+F4", esc(csi("14~")), {scan(107)}},
      {"Alt+F10", esc(csi("21~")), {scan(113)}},
      {"Alt+F11", esc(csi("23~")), {scan(139)}},
      {"Alt+F12", esc(csi("24~")), {scan(140)}},
  });
}

// The Linux console with the kernel's keymap: F1..F5 as CSI [ A..E, Shift+F3..F10 as F13..F20, the
// editing keys as CSI n ~, the keypad's 5 as CSI G, Alt as ESC.
TEST(TermKeyDecoderTest, LinuxConsole) {
  // The second [ would end an ordinary control sequence, but here one more byte has to be read
  // before the key is known. Ending early would leave the A of ESC [ [ A to be typed as a letter,
  // and dropping the extra [ would make F1 the Up key, CSI A.
  expectKeys({
      {"F1", csi("[A"), {scan(59)}},
      {"F2", csi("[B"), {scan(60)}},
      {"F3", csi("[C"), {scan(61)}},
      {"F4", csi("[D"), {scan(62)}},
      {"F5", csi("[E"), {scan(63)}},
      {"F6", csi("17~"), {scan(64)}},
      {"F10", csi("21~"), {scan(68)}},
      {"F11", csi("23~"), {scan(133)}},
      {"F12", csi("24~"), {scan(134)}},
      {"Shift+F3", csi("25~"), {scan(86)}},
      {"Shift+F4", csi("26~"), {scan(87)}},
      {"Shift+F5", csi("28~"), {scan(88)}},
      {"Shift+F6", csi("29~"), {scan(89)}},
      {"Shift+F7", csi("31~"), {scan(90)}},
      {"Shift+F8", csi("32~"), {scan(91)}},
      {"Shift+F9", csi("33~"), {scan(92)}},
      {"Shift+F10", csi("34~"), {scan(93)}},
      {"Home", csi("1~"), {scan(71)}},
      {"Ins", csi("2~"), {scan(82)}},
      {"Del", csi("3~"), {scan(83)}},
      {"End", csi("4~"), {scan(79)}},
      {"PgUp", csi("5~"), {scan(73)}},
      {"PgDn", csi("6~"), {scan(81)}},
      {"Up", csi("A"), {scan(72)}},
      {"Left", csi("D"), {scan(75)}},
      {"keypad 5 without NumLock", csi("G"), {kPress}},
      {"Enter", "\r", {typed(13)}},
      {"Backspace", "\x7f", {typed(8)}},
      {"Tab", "\t", {typed(9)}},
      {"Ctrl+6", "\x1e", {typed(30)}},
      {"Ctrl+-", "\x1f", {typed(31)}},
      {"Alt+a", esc("a"), {scan(30)}},
      {"Alt+1", esc("1"), {scan(120)}},
      {"Ctrl+Alt+x", esc("\x18"), {scan(45)}},
      {"Alt+Enter types nothing", esc("\r"), {kPress}},
      {"Alt+Backspace types nothing", esc("\x7f"), {kPress}},
  });
}

// tmux 3.3a (default options) in xterm: Home/End as CSI 1~/4~, the modified keys in xterm's form,
// the keypad's Enter as a line feed, Alt as ESC when the outside terminal sends it so.
TEST(TermKeyDecoderTest, Tmux) {
  // A bare line feed counts as Enter and gives 13, although Ctrl+j reported through
  // modifyOtherKeys gives 10. ESC followed by [, O or P also begins longer sequences, so those Alt
  // rows get their event from the flush and not from feed().
  expectKeys({
      {"Enter", "\r", {typed(13)}},
      {"keypad Enter", "\n", {typed(13)}},
      {"keypad Enter, application keypad", ss3("M"), {typed(13)}},
      {"Esc", esc(""), {typed(27)}},
      {"Shift+Tab", csi("Z"), {scan(15)}},
      {"Alt+Tab types nothing", esc("\t"), {kPress}},
      {"Backspace", "\x7f", {typed(8)}},
      {"Alt+Backspace types nothing", esc("\x7f"), {kPress}},
      {"Ctrl+Shift+6", "\x1e", {typed(30)}},
      {"Ctrl+space types nothing", std::string(1, '\0'), {kPress}},
      {"Alt+q", esc("q"), {scan(16)}},
      {"Ctrl+Alt+x", esc("\x18"), {scan(45)}},
      {"Alt+[ types nothing", esc("["), {kPress}},
      {"Alt+Shift+o", esc("O"), {scan(24)}},
      {"Alt+Shift+p", esc("P"), {scan(25)}},
      {"Ctrl+Alt+6", esc("\x1e"), {scan(125)}},
      {"Home", csi("1~"), {scan(71)}},
      {"End", csi("4~"), {scan(79)}},
      {"Shift+Home", csi("1;2H"), {scan(71)}},
      {"Ctrl+Left", csi("1;5D"), {scan(115)}},
      {"Ctrl+End", csi("1;5F"), {scan(117)}},
      {"Ctrl+PgDn", csi("6;5~"), {scan(118)}},
      {"Ctrl+Home", csi("1;5H"), {scan(119)}},
      {"Ctrl+PgUp", csi("5;5~"), {scan(132)}},
      {"Alt+Left types nothing", csi("1;3D"), {kPress}},
      {"keypad Home without NumLock", csi("1~"), {scan(71)}},
      {"keypad 5 without NumLock", ss3("E"), {kPress}},
      {"keypad 7, application keypad", ss3("w"), {typed(55)}},
      {"F1", ss3("P"), {scan(59)}},
      {"F5", csi("15~"), {scan(63)}},
      {"Shift+F1", csi("1;2P"), {scan(84)}},
      {"Ctrl+F5", csi("15;5~"), {scan(98)}},
      {"Alt+F12", csi("24;3~"), {scan(140)}},
      {"Ctrl+Shift+F2", csi("1;6Q"), {scan(95)}},
  });
}

// kitty 0.26.5 with the flags kKittyKeyboardPush sets (and its default mode for Pause).
TEST(TermKeyDecoderTest, KittyKeyboardProtocol) {
  // The first field is code:shifted:base, the second modifiers:event. For CSI 1089::99;5u the base
  // code 99 decides, so Ctrl gives 3 whatever the layout. Caps Lock adds 64 and Num Lock 128 to
  // the modifiers and neither may count as a held key: 69 - 1 = 68 is Caps Lock with Ctrl, still a
  // break, and 130 - 1 = 129 is Num Lock with Shift. Event 3 is a release and gives nothing at
  // all, while event 2, a repeat, types again.
  expectKeys({
      {"Enter", "\r", {typed(13)}},
      {"keypad Enter", csi("57414u"), {typed(13)}},
      {"Shift+Enter", csi("13;2u"), {typed(13)}},
      {"Ctrl+Enter is a line feed", csi("13;5u"), {typed(10)}},
      {"Alt+Enter types nothing", csi("13;3u"), {kPress}},
      {"Esc", csi("27u"), {typed(27)}},
      {"Alt+Esc types nothing", csi("27;3u"), {kPress}},
      {"Tab", "\t", {typed(9)}},
      {"Shift+Tab", csi("9;2u"), {scan(15)}},
      {"Ctrl+Tab types nothing", csi("9;5u"), {kPress}},
      {"Backspace", "\x7f", {typed(8)}},
      {"Ctrl+Backspace", csi("127;5u"), {typed(127)}},
      {"Alt+Backspace types nothing", csi("127;3u"), {kPress}},
      {"Shift+a", "A", {typed(65)}},
      {"Ctrl+a", csi("97;5u"), {typed(1)}},
      {"Ctrl+h", csi("104;5u"), {typed(8)}},
      {"Ctrl+Shift+m", csi("109:77;6u"), {typed(13)}},
      {"Ctrl+Shift+m without alternates", csi("109;6u"), {typed(13)}},
      {"Ctrl+z", csi("122;5u"), {typed(26)}},
      {"Ctrl+[", csi("91;5u"), {typed(27)}},
      {"Ctrl+\\", csi("92;5u"), {typed(28)}},
      {"Ctrl+]", csi("93;5u"), {typed(29)}},
      {"Ctrl+6", csi("54;5u"), {typed(30)}},
      {"Ctrl+Shift+6", csi("54:94;6u"), {typed(30)}},
      {"Ctrl+-", csi("45;5u"), {typed(31)}},
      {"Ctrl+1 types nothing", csi("49;5u"), {kPress}},
      {"Ctrl+3 types nothing", csi("51;5u"), {kPress}},
      {"Ctrl+space types nothing", csi("32;5u"), {kPress}},
      {"Cyrillic layout: Ctrl with the C key", csi("1089::99;5u"), {typed(3)}},
      {"Alt+q", csi("113;3u"), {scan(16)}},
      {"Alt+Shift+e", csi("101:69;4u"), {scan(18)}},
      {"Ctrl+Alt+x: Alt wins", csi("120;7u"), {scan(45)}},
      {"Alt+1", csi("49;3u"), {scan(120)}},
      {"Alt+0", csi("48;3u"), {scan(129)}},
      {"French layout: Alt with the digit-row key showing &", csi("38::49;3u"), {scan(120)}},
      {"Alt+comma types nothing", csi("44;3u"), {kPress}},
      {"Alt+Shift+o", csi("111:79;4u"), {scan(24)}},
      {"Ctrl+Alt+6", csi("54;7u"), {scan(125)}},
      {"Home", csi("H"), {scan(71)}},
      {"Ctrl+Left", csi("1;5D"), {scan(115)}},
      {"Ctrl+PgUp", csi("5;5~"), {scan(132)}},
      {"keypad Home", csi("57423u"), {scan(71)}},
      {"keypad Up", csi("57419u"), {scan(72)}},
      {"keypad PgUp", csi("57421u"), {scan(73)}},
      {"keypad Left", csi("57417u"), {scan(75)}},
      {"keypad 5 without NumLock", csi("E"), {kPress}},
      {"keypad 5 without NumLock, the other form", csi("57427~"), {kPress}},
      {"keypad Right", csi("57418u"), {scan(77)}},
      {"keypad End", csi("57424u"), {scan(79)}},
      {"keypad Down", csi("57420u"), {scan(80)}},
      {"keypad PgDn", csi("57422u"), {scan(81)}},
      {"keypad Ins", csi("57425u"), {scan(82)}},
      {"keypad Del", csi("57426u"), {scan(83)}},
      {"Ctrl+keypad 4", csi("57417;5u"), {scan(115)}},
      {"keypad 7 with NumLock", "7", {typed(55)}},
      {"Ctrl+keypad 7 with NumLock types nothing", csi("57406;133u"), {kPress}},
      {"Alt+keypad 7 with NumLock types nothing", csi("57406;131u"), {kPress}},
      {"Shift+keypad 7 with NumLock", csi("57423;130u"), {scan(71)}},
      {"keypad 7 reported as a key", csi("57406u"), {typed(55)}},
      {"keypad minus reported as a key", csi("57412u"), {typed(45)}},
      {"F1", csi("P"), {scan(59)}},
      {"F2", csi("Q"), {scan(60)}},
      {"F3", csi("R"), {scan(61)}},
      {"F3 in later versions", csi("13~"), {scan(61)}},
      {"F4", csi("S"), {scan(62)}},
      {"F5", csi("15~"), {scan(63)}},
      {"F12", csi("24~"), {scan(134)}},
      {"Shift+F1", csi("1;2P"), {scan(84)}},
      {"Shift+F3", csi("1;2R"), {scan(86)}},
      {"Ctrl+Shift+F2: Ctrl wins", csi("1;6Q"), {scan(95)}},
      {"F13 types nothing", csi("57376u"), {kPress}},
      {"Pause alone types nothing", csi("57362u"), {kPress}},
      {"Shift+Pause types nothing", csi("57362;2u"), {kPress}},
      {"Ctrl+Pause", csi("57362;5u"), {kBreak}},
      {"Ctrl+Shift+Pause", csi("57362;6u"), {kBreak}},
      {"Ctrl+Scroll Lock", csi("57359;5u"), {kBreak}},
      {"Ctrl+Pause with Caps Lock on", csi("57362;69u"), {kBreak}},
      {"Caps Lock alone types nothing", csi("57358u"), {kPress}},
      {"a key release types nothing", csi("97;5:3u"), {}},
      {"a key repeat types again", csi("97;5:2u"), {typed(1)}},
  });
}

// What the terminals send for the keys they cannot send as the window does (the list in
// key_decoder.h): the keystroke that arrives instead.
TEST(TermKeyDecoderTest, KeysATerminalCannotSendArriveAsAnotherKey) {
  // Different keys can send the same bytes, and the decoder has only the bytes to go by: CSI 23~
  // is 133 whether F11, Shift+F1 or Ctrl+F1 was pressed. In the last row the terminal adds 128 to
  // the letter: q is 113, the sum 241 is n with a tilde, sent as the two bytes C3 B1, and its code
  // here is 164.
  expectKeys({
      {"Ctrl+Backspace is Backspace", "\x08", {typed(8)}},
      {"Ctrl+Enter without modifyOtherKeys is Enter", "\r", {typed(13)}},
      {"Ctrl+J is Enter (tmux's keypad Enter)", "\n", {typed(13)}},
      {"Ctrl+Tab is Tab", "\t", {typed(9)}},
      {"Ctrl+1 types 1", "1", {typed(49)}},
      {"Ctrl+3 is Esc", esc(""), {typed(27)}},
      {"Ctrl+8 is Backspace", "\x7f", {typed(8)}},
      {"Alt+Esc is Esc twice", esc(esc("")), {typed(27), typed(27)}},
      {"rxvt: Alt with the keypad's 7 is Alt+7", esc("7"), {scan(126)}},
      {"rxvt and the Linux console: Shift+F1 is F11", csi("23~"), {scan(133)}},
      {"rxvt: Ctrl+Shift+F2 is Ctrl+F12", csi("24^"), {scan(138)}},
      {"VT220 keyboard: Ctrl+F3 is Shift+F3", csi("25~"), {scan(86)}},
      {"Linux console: Ctrl+Pause is F1", csi("P"), {scan(59)}},
      {"Linux console: Pause is F1", csi("P"), {scan(59)}},
      {"Linux console: Ctrl+Left is Left", csi("D"), {scan(75)}},
      {"xterm and tmux: Ctrl+- types -", "-", {typed(45)}},
      {"rxvt: Ctrl+Shift+6 is Ctrl+F", "\x06", {typed(6)}},
      {"VT220 keyboard: Ctrl+F1 is F11", csi("23~"), {scan(133)}},
      {"VT220 keyboard: Ctrl+Shift+F2 is Shift+F12", csi("24;2~"), {scan(136)}},
      {"VT220 keyboard: Ctrl+F11 is not known", csi("42~"), {}},
      {"tmux with 8-bit meta: Alt+q types n tilde", "\xc3\xb1", {typed(164)}},
  });
}

// An ESC byte alone is ambiguous, so feed() holds it and reports it through pending(). Either
// flush() makes it the Esc key or the next byte makes it Alt with that byte.
TEST(TermKeyDecoderTest, ALoneEscapeIsTheEscKeyOnlyAfterThePause) {
  // The same decoder serves all parts of this test, so each part also relies on the one before
  // having left nothing held.
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed(esc("")).empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(describe(decoder.flush()), std::vector<std::string>{typed(27)});
  EXPECT_FALSE(decoder.pending());
  EXPECT_TRUE(decoder.flush().empty()) << "a second pause adds nothing";

  // Without the pause, what follows ESC is Alt with it, even from a later read.
  EXPECT_TRUE(decoder.feed(esc("")).empty());
  // The ESC was held across two calls of feed(), and both bytes together give one event: 45,
  // Alt+x.
  EXPECT_EQ(describe(decoder.feed("x")), std::vector<std::string>{scan(45)});
  // With it, they are two keys.
  EXPECT_TRUE(decoder.feed(esc("")).empty());
  EXPECT_EQ(describe(decoder.flush()), std::vector<std::string>{typed(27)});
  // Typed 120 and not scan 45 shows that the flush really let go of the ESC and did not just
  // report it.
  EXPECT_EQ(describe(decoder.feed("x")), std::vector<std::string>{typed(120)});
  // Both limits are inclusive. A much shorter pause would split sequences that arrive in pieces
  // into Esc and typed characters; a much longer one would make the Esc key feel slow.
  EXPECT_GE(kEscapeTimeoutMs, 10);
  EXPECT_LE(kEscapeTimeoutMs, 100);
}

// The bytes here all stop where more could follow. With only the introducer after ESC, the flush
// gives the Alt key those two bytes also stand for. Once anything follows the introducer, as in
// ESC [ 1;5, no key is meant and the whole is dropped.
TEST(TermKeyDecoderTest, APauseEndsAHeldPrefixSensibly) {
  const KeyCase cases[] = {
      {"ESC [ is Alt+[", esc("["), {kPress}},
      {"ESC O is Alt+Shift+O", esc("O"), {scan(24)}},
      {"ESC P is Alt+Shift+P", esc("P"), {scan(25)}},
      {"ESC ] is Alt+]", esc("]"), {kPress}},
      {"ESC _ is Alt+_", esc("_"), {kPress}},
      {"ESC ESC is Esc twice", esc(esc("")), {typed(27), typed(27)}},
      {"ESC ESC [ is Esc and Alt+[", esc(esc("[")), {typed(27), kPress}},
      {"a cut-off sequence is swallowed", csi("1;5"), {}},
      {"a cut-off SS3 sequence is swallowed", ss3("5"), {}},
      {"a cut-off Linux F-key is swallowed", csi("["), {}},
      {"a cut-off control string is swallowed", esc("_Gi=1;OK"), {}},
      {"a cut-off character is swallowed", "\xe2\x82", {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    KeyDecoder decoder;
    // Checked apart from the flush, which is why these cases do not go through expectKeys(): that
    // joins the events of both calls and could not tell a key given too early.
    EXPECT_TRUE(decoder.feed(c.bytes).empty());
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(describe(decoder.flush()), c.expected);
    EXPECT_FALSE(decoder.pending());
    // Checked besides pending(), so that no bytes remain stored behind a decoder that says it
    // waits for nothing.
    EXPECT_EQ(decoder.heldBytes(), 0U);
    // A z could end a control sequence. Had the flush kept the state after ESC [ 1;5, this key
    // would vanish as its final byte instead of being typed.
    EXPECT_EQ(describe(decoder.feed("z")), std::vector<std::string>{typed(122)}) << "the next key is itself";
  }
}

// Holds the different encodings of Alt against each other for the whole alphabet, so that a letter
// cannot work in one form and fail in another.
TEST(TermKeyDecoderTest, AltWithEveryLetterAndDigit) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    SCOPED_TRACE(letter);
    // The table is indexed from a = 0 to z = 25 and so needs 26 entries in alphabetical order. The
    // expected value comes from that same table, so this loop proves that the encodings agree with
    // it; the numbers themselves are pinned by rows such as Alt+a = 30 in the tables above.
    const std::vector<std::string> expected{scan(kAltLetterScanCodes[static_cast<size_t>(letter - 'a')])};
    EXPECT_EQ(decodeWhole(esc(std::string(1, letter))), expected);
    // Shift must make no difference. O and P are the special ones among the capitals, since ESC O
    // and ESC P begin longer sequences and give their key only at the flush inside decodeWhole().
    EXPECT_EQ(decodeWhole(esc(std::string(1, static_cast<char>(letter - 'a' + 'A')))), expected)
        << "with Shift";
    // The code is sent as a decimal number, so for the letter a this feeds CSI 97;3u, where 3
    // means Alt.
    EXPECT_EQ(decodeWhole(csi(std::to_string(int{letter}) + ";3u")), expected) << "kitty";
    // For the letter a this feeds CSI 27;3;97~, with the modifier ahead of the code.
    EXPECT_EQ(decodeWhole(csi("27;3;" + std::to_string(int{letter}) + "~")), expected) << "modifyOtherKeys";
  }
  for (char digit = '0'; digit <= '9'; ++digit) {
    SCOPED_TRACE(digit);
    // The codes follow the row of digit keys, where 0 comes after 9: 1 is 120, 9 is 120 + 8 = 128,
    // and 0 is 129. Plain arithmetic from the character 0 would put it before 1.
    const int code = digit == '0' ? kScanAlt0 : kScanAlt1 + (digit - '1');
    EXPECT_EQ(decodeWhole(esc(std::string(1, digit))), std::vector<std::string>{scan(code)});
  }
}

// A valid character with no code in the code page is still a key and gives a press, while bytes
// that are not valid UTF-8 give no event at all.
TEST(TermKeyDecoderTest, TypedCharactersComeInCodePage437) {
  // In the malformed rows the b that follows must survive, so the decoder may drop the bad bytes
  // but not the one that shows them to be bad. The b stands in a literal of its own because a hex
  // escape takes in every hex digit after it, and \x80b would be read as one number. E0 80 80 is a
  // three-byte form of code 0, and ED A0 80 would be the surrogate D800.
  expectKeys({
      {"printable ASCII", "Az 9~", {typed(65), typed(122), typed(32), typed(57), typed(126)}},
      {"e acute", "\xc3\xa9", {typed(130)}},
      {"sharp s", "\xc3\x9f", {typed(225)}},
      {"pound", "\xc2\xa3", {typed(156)}},
      {"one half", "\xc2\xbd", {typed(171)}},
      {"a box corner", "\xe2\x94\x8c", {typed(218)}},
      {"the euro has no code: a press", "\xe2\x82\xac", {kPress}},
      {"a Cyrillic letter has no code: a press", "\xd1\x84", {kPress}},
      {"a character beyond the first plane: a press", "\xf0\x9f\x98\x80", {kPress}},
      {"Alt with e acute types nothing", esc("\xc3\xa9"), {kPress}},
      {"characters between keys",
       "a" + csi("A") + "\xc3\xa9" + esc("b"),
       {typed(97), scan(72), typed(130), scan(48)}},
      {"a stray continuation byte is swallowed",
       "\x80"
       "b",
       {typed(98)}},
      {"an invalid lead byte is swallowed",
       "\xff\xc0\xf5"
       "b",
       {typed(98)}},
      {"a cut-off character is swallowed, the next key kept",
       "\xc3"
       "b",
       {typed(98)}},
      {"an overlong form is swallowed",
       "\xe0\x80\x80"
       "b",
       {typed(98)}},
      {"a surrogate is swallowed",
       "\xed\xa0\x80"
       "b",
       {typed(98)}},
  });
}

TEST(TermKeyDecoderTest, UnknownAndMalformedSequencesAreSwallowedWhole) {
  // The x behind most sequences checks where the decoder thinks they end: stopping too soon would
  // type leftover bytes, and stopping too late would swallow the x. Two limits are hit exactly:
  // 1114112 is one past the last Unicode code point, and 55296 is the first surrogate. A control
  // byte or an ESC inside a sequence drops what came before it but is itself still acted on, so
  // CSI 1;5 followed by CSI A gives only 72.
  expectKeys({
      {"an unknown editing key", csi("99~") + "x", {typed(120)}},
      {"an unknown final byte", csi("1;5X") + "x", {typed(120)}},
      {"a letter key with a count", csi("5A") + "x", {typed(120)}},
      {"a key with too many fields", csi("1;5;7;9D") + "x", {typed(120)}},
      {"an unknown SS3 key", ss3("z") + "x", {typed(120)}},
      {"an unknown Linux F-key", csi("[Z") + "x", {typed(120)}},
      {"a kitty code beyond the table", csi("60000u") + "x", {typed(120)}},
      {"a kitty code that is a control byte", csi("1;5u") + "x", {typed(120)}},
      {"a kitty code past Unicode", csi("1114112u") + "x", {typed(120)}},
      {"a modifyOtherKeys code that is no character", csi("27;5;55296~") + "x", {typed(120)}},
      {"bracketed paste marks", csi("200~") + "x" + csi("201~"), {typed(120)}},
      {"a huge parameter", csi("99999999999999999999;5D") + "x", {typed(120)}},
      {"a control byte inside a sequence ends it and is a key", csi("1;") + "\x03", {typed(3)}},
      {"ESC inside a sequence starts the next", csi("1;5") + csi("A"), {scan(72)}},
      {"a parameter after an intermediate byte", csi("1 5D") + "x", {typed(120)}},
      {"ESC inside a control string ends it", esc("_Gi=1") + csi("B"), {scan(80)}},
  });
}

// Input without an end must not make the decoder's memory grow, and once the end does come the
// decoder has to be back in step with the keys.
TEST(TermKeyDecoderTest, HostileInputIsHeldWithinBounds) {
  KeyDecoder decoder;
  // A control sequence that never ends its parameters.
  EXPECT_TRUE(decoder.feed(csi("")).empty());
  // Feeds 20,000 bytes of parameters in all, without a final byte.
  for (int i = 0; i < 10'000; ++i) {
    EXPECT_TRUE(decoder.feed("1;").empty());
    // An ASSERT, so the test stops at the first breach and does not report thousands of them.
    ASSERT_LE(decoder.heldBytes(), kMaxSequenceBytes);
  }
  // Even after it has given up storing the sequence, the decoder must remember that it is inside
  // one; otherwise this A would be typed as 65.
  EXPECT_TRUE(decoder.feed("A").empty()) << "its end is swallowed with it";
  EXPECT_EQ(describe(decoder.feed("x")), std::vector<std::string>{typed(120)});

  // A control string that never ends.
  EXPECT_TRUE(decoder.feed(esc("_G")).empty());
  // The same with 80,000 bytes of text in a control string, which letters do not end as they would
  // a control sequence.
  for (int i = 0; i < 10'000; ++i) {
    EXPECT_TRUE(decoder.feed("abcdefgh").empty());
    ASSERT_LE(decoder.heldBytes(), kMaxSequenceBytes);
  }
  // ESC and a backslash end a control string. They must still do so for one that has outgrown the
  // limit, and must not come out as Alt with a backslash.
  EXPECT_TRUE(decoder.feed(esc("\\")).empty());
  EXPECT_TRUE(decoder.takeReplies().empty()) << "a string too long to hold is not a reply";
  EXPECT_EQ(describe(decoder.feed("x")), std::vector<std::string>{typed(120)});

  // Replies nobody takes.
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(decoder.feed(csi("?62;4c")).empty());
  // Of the 1000 replies fed, exactly as many as the limit are kept and the rest are dropped. Which
  // of them are kept is not checked here.
  EXPECT_EQ(decoder.takeReplies().size(), kMaxHeldReplies);
  // Taking the replies empties the store even when it was full.
  EXPECT_TRUE(decoder.takeReplies().empty());
}

// Keys come back from feed() and replies gather inside the decoder until takeReplies(), so both
// kinds can be mixed in one read without either disturbing the other's order.
TEST(TermKeyDecoderTest, RepliesAreSetApartFromKeys) {
  KeyDecoder decoder;
  // Nine replies stand around three keys. The string starting with ] is ended by the byte 07 and
  // the other two by ESC and a backslash. CSI 12;40R has the same final byte as a modified F3, yet
  // counts as a reply, whereas CSI 1;2R in the tables above is Shift+F3.
  const std::string input = "a" + csi("?1u") + "b" + csi("?62;4;22c") + csi("4;480;640t") + csi("6;16;8t") +
                            esc("_Gi=31;OK") + esc("\\") + esc("]11;rgb:0000/0000/0000") + "\x07" +
                            esc("P>|XTerm(379)") + esc("\\") + csi("?2026;2$y") + csi("12;40R") + csi("A");
  EXPECT_EQ(describe(decoder.feed(input)), (std::vector<std::string>{typed(97), typed(98), scan(72)}));
  const std::vector<TerminalReply> replies = decoder.takeReplies();
  // Has to be an ASSERT, since the checks below index up to replies[8].
  ASSERT_EQ(replies.size(), 9U);

  EXPECT_EQ(replies[0].kind, TerminalReply::Kind::ControlSequence);
  // The marker is kept apart from the numbers, so the parameters of CSI ?1u are just 1; the
  // introducer, the marker and the final byte are still found in `bytes`.
  EXPECT_EQ(replies[0].marker, '?');
  EXPECT_EQ(replies[0].parameters, std::vector<int>{1});
  EXPECT_EQ(replies[0].final, 'u');
  EXPECT_EQ(replies[0].bytes, csi("?1u"));
  EXPECT_EQ(kittyKeyboardFlags(replies[0]), 1);
  EXPECT_FALSE(isPrimaryAttributes(replies[0]));

  EXPECT_EQ(replies[1].parameters, (std::vector<int>{62, 4, 22}));
  EXPECT_TRUE(isPrimaryAttributes(replies[1]));
  // No value at all, as opposed to 0, says that this reply is not about the keyboard; its final
  // byte is c and not u.
  EXPECT_EQ(kittyKeyboardFlags(replies[1]), std::nullopt);

  // Without a marker the field is the number zero, not the character 0.
  EXPECT_EQ(replies[2].marker, 0);
  EXPECT_EQ(replies[2].parameters, (std::vector<int>{4, 480, 640}));
  EXPECT_EQ(replies[2].final, 't');
  EXPECT_EQ(replies[3].parameters, (std::vector<int>{6, 16, 8}));

  EXPECT_EQ(replies[4].kind, TerminalReply::Kind::ControlString);
  EXPECT_EQ(replies[4].introducer, '_');
  // The text leaves out the introducer and the ending, while `bytes`, checked next, keeps both
  // just as they arrived.
  EXPECT_EQ(replies[4].text, "Gi=31;OK");
  EXPECT_EQ(replies[4].bytes, esc("_Gi=31;OK") + esc("\\"));
  EXPECT_EQ(replies[5].introducer, ']');
  // The ending by the byte 07 is left out of the text just as the two-byte one is.
  EXPECT_EQ(replies[5].text, "11;rgb:0000/0000/0000");
  EXPECT_EQ(replies[6].introducer, 'P');
  EXPECT_EQ(replies[6].text, ">|XTerm(379)");

  // The $ stands between the last parameter and the final byte y, and is kept in a field of its
  // own, neither taken for the final byte nor mixed into the parameters.
  EXPECT_EQ(replies[7].intermediates, "$");
  EXPECT_EQ(replies[7].final, 'y');
  EXPECT_EQ(replies[7].parameters, (std::vector<int>{2026, 2}));
  EXPECT_EQ(replies[8].final, 'R');
  EXPECT_EQ(replies[8].parameters, (std::vector<int>{12, 40}));

  EXPECT_TRUE(decoder.takeReplies().empty()) << "taken replies are forgotten";

  // The same, a byte at a time.
  KeyDecoder byByte;
  // Gathered over all calls, because most bytes complete nothing and feed() then returns an empty
  // list.
  std::vector<std::string> keys;
  for (const char byte : input) {
    for (const std::string& key : describe(byByte.feed(std::string(1, byte)))) keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{typed(97), typed(98), scan(72)}));
  // The replies compare as whole values, so a sequence split at every byte has to build the same
  // nine in the same order.
  EXPECT_EQ(byByte.takeReplies(), replies);
}

// The focus reports are news for the host, not keys; only CSI I itself is the focus coming back.
TEST(TermKeyDecoderTest, FocusReportsAreRepliesAndOnlyCsiIIsTheFocusGained) {
  // The cases change one thing at a time around the final byte I. A parameter makes the sequence
  // unknown and it is dropped; a marker leaves it a reply, but not a focus report.
  const struct {
    const char* name;
    std::string bytes;
    bool reply;
    // Looked at only where `reply` is true, as there is nothing to ask isFocusIn() about
    // otherwise.
    bool focusIn;
  } cases[] = {
      {"focus in", csi("I"), true, true},
      {"focus out", csi("O"), true, false},
      {"a parameter before I", csi("2I"), false, false},
      {"a marker before I", csi("?I"), true, false},
      {"Tab as SS3 I on a keypad", ss3("I"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    // The keys that feed() returns are left aside, since only the replies matter here. The x shows
    // that a byte arriving after the sequence adds no reply.
    decoder.feed(c.bytes + "x");
    const auto replies = decoder.takeReplies();
    // Stops the test on a wrong count, which also keeps the index into the list below within
    // range.
    ASSERT_EQ(replies.size(), c.reply ? 1U : 0U);
    if (c.reply) {
      EXPECT_EQ(isFocusIn(replies[0]), c.focusIn);
    }
  }
}

// Puts each reply to both recognisers, so that a reply meant for one is also shown not to satisfy
// the other.
TEST(TermKeyDecoderTest, RecognisingTheProbesReplies) {
  struct ReplyCase {
    const char* name;
    std::string bytes;
    // An empty value means that the reply is no answer about keyboard flags, while 0 means an
    // answer with no flags set. A caller that mixed up the two would misjudge what the terminal
    // supports.
    std::optional<int> flags;
    bool attributes;
  };
  // CSI ?u has no number and still counts as an answer, with flags 0. The secondary attributes end
  // in c like the primary ones, so the marker, > or ?, has to decide between them.
  const ReplyCase cases[] = {
      {"kitty flags 0", csi("?0u"), 0, false},
      {"kitty flags 5", csi("?5u"), 5, false},
      {"kitty flags, none given", csi("?u"), 0, false},
      {"VT220 attributes with sixel", csi("?62;4;22c"), std::nullopt, true},
      {"secondary attributes", csi(">1;4000;0c"), std::nullopt, false},
      {"a window size", csi("4;480;640t"), std::nullopt, false},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    // A reply must not show up as a key as well, not even as a press that types nothing.
    EXPECT_TRUE(decoder.feed(c.bytes).empty());
    const auto replies = decoder.takeReplies();
    // Exactly one reply is needed before the two checks below may read replies[0].
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(kittyKeyboardFlags(replies[0]), c.flags);
    EXPECT_EQ(isPrimaryAttributes(replies[0]), c.attributes);
  }
}

}  // namespace
}  // namespace zan::platform::term
