// The line editor: every editing key and its control-key twin, insert mode, the 255-byte limit,
// word moves and the keys that beep or do nothing.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace zan::console {
namespace {

using platform::Keystroke;

// The flag decides how the code is read, so equal numbers can be different keys: character 1 is
// typed into the line, while extended 1 beeps.
constexpr Keystroke character(uint8_t code) {
  return {false, code};
}
constexpr Keystroke extended(uint8_t scanCode) {
  return {true, scanCode};
}

// The Ctrl combinations below are character codes although they act as editing keys. The cursor
// keys, Ins, Del and the function keys are scan codes.
constexpr Keystroke kEnter = character(platform::kEnter);
constexpr Keystroke kBackspace = character(platform::kBackspace);
constexpr Keystroke kTab = character(platform::kTab);
constexpr Keystroke kEsc = character(platform::kEscape);
constexpr Keystroke kCtrlB = character(platform::kCtrlB);
constexpr Keystroke kCtrlC = character(platform::kCtrlC);
constexpr Keystroke kCtrlE = character(platform::kCtrlE);
constexpr Keystroke kCtrlF = character(platform::kCtrlF);
constexpr Keystroke kCtrlG = character(platform::kCtrlG);
constexpr Keystroke kCtrlJ = character(platform::kCtrlJ);
constexpr Keystroke kCtrlK = character(platform::kCtrlK);
constexpr Keystroke kCtrlL = character(platform::kCtrlL);
constexpr Keystroke kCtrlN = character(platform::kCtrlN);
constexpr Keystroke kCtrlR = character(platform::kCtrlR);
constexpr Keystroke kCtrlT = character(platform::kCtrlT);
constexpr Keystroke kCtrlU = character(platform::kCtrlU);
constexpr Keystroke kCtrlBackslash = character(platform::kCtrlBackslash);
constexpr Keystroke kCtrlCloseBracket = character(platform::kCtrlCloseBracket);
constexpr Keystroke kHome = extended(platform::kScanHome);
constexpr Keystroke kUp = extended(platform::kScanUp);
constexpr Keystroke kPgUp = extended(platform::kScanPgUp);
constexpr Keystroke kLeft = extended(platform::kScanLeft);
constexpr Keystroke kRight = extended(platform::kScanRight);
constexpr Keystroke kEnd = extended(platform::kScanEnd);
constexpr Keystroke kDown = extended(platform::kScanDown);
constexpr Keystroke kPgDn = extended(platform::kScanPgDn);
constexpr Keystroke kIns = extended(platform::kScanIns);
constexpr Keystroke kDel = extended(platform::kScanDel);
constexpr Keystroke kCtrlLeft = extended(platform::kScanCtrlLeft);
constexpr Keystroke kCtrlRight = extended(platform::kScanCtrlRight);
constexpr Keystroke kCtrlEnd = extended(platform::kScanCtrlEnd);
constexpr Keystroke kCtrlPgDn = extended(platform::kScanCtrlPgDn);
constexpr Keystroke kCtrlHome = extended(platform::kScanCtrlHome);
constexpr Keystroke kShiftTab = extended(platform::kScanShiftTab);
constexpr Keystroke kF1 = extended(platform::kScanF1);

// A piece of a key sequence: a text typed character by character, or one keystroke.
struct Keys {
  // The constructors are left implicit so that a table row can mix texts and keystrokes in one
  // brace list. This one stops at the first zero byte, so byte 0 has to be given as a keystroke.
  Keys(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) strokes.push_back(character(static_cast<uint8_t>(*c)));
  }
  Keys(std::string text) {
    // The cast matters where char is signed: '\x82' would be negative there, and the cast gives
    // 130.
    for (const char c : text) strokes.push_back(character(static_cast<uint8_t>(c)));
  }
  Keys(Keystroke keystroke) : strokes{keystroke} {}
  std::vector<Keystroke> strokes;
};

// Returns the outcome of the last keystroke alone; a beep earlier in the sequence goes unnoticed.
// With no keystrokes the result is Silent.
EditOutcome applyAll(LineEditor& editor, const std::vector<Keys>& keys) {
  EditOutcome last = EditOutcome::Silent;
  for (const Keys& piece : keys) {
    for (const Keystroke keystroke : piece.strokes) last = editor.apply(keystroke);
  }
  return last;
}

// One editing session and the state it must end in. The keys run on a new editor, so each sequence
// has to type its own starting text.
struct EditCase {
  const char* name = "";
  std::vector<Keys> keys;
  std::string line;
  size_t cursor = 0;
  bool insert = false;
};

TEST(LineEditor, StartsEmptyAtIndexZeroInOverwriteMode) {
  const LineEditor editor;
  EXPECT_EQ(editor.line(), "");
  EXPECT_EQ(editor.cursor(), 0u);
  EXPECT_FALSE(editor.insertMode());
}

TEST(LineEditor, KeySequencesGiveLineCursorAndMode) {
  // Tab moves to the next multiple of eight. From index 1 of "abcdefghij" it writes seven blanks
  // over "b" to "h" and stops at 8, leaving "ij". From index 8 it goes on to 16, so the "x" typed
  // next ends at 17. In insert mode the same blanks push the text to the right.
  const EditCase cases[] = {
      {"typing appends", {"abc"}, "abc", 3, false},
      {"overwrite replaces", {"abc", kLeft, kLeft, "X"}, "aXc", 2, false},
      {"overwrite runs on past the end", {"ab", kLeft, "XYZ"}, "aXYZ", 4, false},
      {"insert inserts", {"abc", kLeft, kLeft, kIns, "XY"}, "aXYbc", 3, true},
      {"control characters are typed",
       {"a", character(1), character(4), character(26), character(127)},
       "a\x01\x04\x1a\x7f",
       5,
       false},
      {"byte 0 is typed", {"a", character(0)}, std::string("a\0", 2), 2, false},
      {"backspace deletes left", {"abc", kLeft, kBackspace}, "ac", 1, false},
      {"backspace at the end", {"abc", kBackspace}, "ab", 2, false},
      {"backspace at the first position deletes under the cursor",
       {"abc", kHome, kBackspace},
       "bc",
       0,
       false},
      {"backspace on an empty line", {kBackspace}, "", 0, false},
      {"backspace keeps insert mode", {"abc", kIns, kBackspace}, "ab", 2, true},
      {"del deletes under the cursor", {"abc", kHome, kDel}, "bc", 0, false},
      {"del at the end does nothing", {"abc", kDel}, "abc", 3, false},
      {"del keeps insert mode", {"abc", kHome, kIns, kDel}, "bc", 0, true},
      {"left", {"abc", kLeft}, "abc", 2, false},
      {"left at the first position", {"abc", kHome, kLeft}, "abc", 0, false},
      {"ctrl+] is left", {"abc", kCtrlCloseBracket}, "abc", 2, false},
      {"left leaves insert mode", {"abc", kIns, kLeft}, "abc", 2, false},
      {"right", {"abc", kHome, kRight}, "abc", 1, false},
      {"right at the end appends a blank", {"abc", kRight, kRight}, "abc  ", 5, false},
      {"ctrl+\\ is right", {"abc", kHome, kCtrlBackslash}, "abc", 1, false},
      {"right leaves insert mode", {"abc", kHome, kIns, kRight}, "abc", 1, false},
      {"home", {"abc", kHome}, "abc", 0, false},
      {"ctrl+k is home", {"abc", kIns, kCtrlK}, "abc", 0, false},
      {"end", {"abc", kHome, kEnd}, "abc", 3, false},
      {"ctrl+n is end", {"abc", kHome, kIns, kCtrlN}, "abc", 3, false},
      {"ctrl+end deletes to the end", {"abcdef", kLeft, kLeft, kLeft, kCtrlEnd}, "abc", 3, false},
      {"ctrl+e is ctrl+end", {"abcdef", kHome, kRight, kIns, kCtrlE}, "a", 1, false},
      {"esc erases the line", {"abc", kLeft, kEsc}, "", 0, false},
      {"ctrl+u is esc", {"abc", kIns, kCtrlU}, "", 0, false},
      {"ins switches insert mode on", {kIns}, "", 0, true},
      {"ins switches it off again", {kIns, kIns}, "", 0, false},
      {"ctrl+r is ins", {kCtrlR}, "", 0, true},
      {"tab from index 0 types eight blanks", {kTab}, "        ", 8, false},
      {"tab to the next multiple of eight", {"abc", kTab}, "abc     ", 8, false},
      {"tab from a multiple of eight", {"abcdefgh", kTab, "x"}, "abcdefgh        x", 17, false},
      {"tab overwrites", {"abcdefghij", kHome, kRight, kTab}, "a       ij", 8, false},
      {"tab inserts", {"ab", kHome, kIns, kTab}, "        ab", 8, true},
      {"ctrl+j does nothing but leave insert mode", {"abc", kIns, kCtrlJ}, "abc", 3, false},
      {"ctrl+t does not change the line", {"abc", kCtrlT}, "abc", 3, false},
      {"function keys do nothing",
       {"abc", kF1, extended(platform::kScanF10), extended(platform::kScanF11), extended(platform::kScanF12)},
       "abc",
       3,
       false},
      {"enter leaves insert mode", {"abc", kIns, kEnter}, "abc", 3, false},
  };
  for (const EditCase& c : cases) {
    // A new editor for each case keeps the insert mode and cursor of one sequence out of the next.
    LineEditor editor;
    applyAll(editor, c.keys);
    EXPECT_EQ(editor.line(), c.line) << c.name;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.name;
    EXPECT_EQ(editor.insertMode(), c.insert) << c.name;
  }
}

TEST(LineEditor, OnlyTheNamedKeysLeaveInsertMode) {
  // The expected value is the mode after the key, starting from insert mode. Ins belongs with the
  // keys that end it, because it switches the mode over.
  const struct {
    Keystroke key;
    bool staysInInsertMode;
  } cases[] = {
      {character('x'), true}, {character(1), true}, {kBackspace, true},  {kDel, true},
      {kTab, true},           {kF1, true},          {kUp, true},         {kCtrlT, true},
      {kEnter, false},        {kLeft, false},       {kRight, false},     {kHome, false},
      {kEnd, false},          {kCtrlLeft, false},   {kCtrlRight, false}, {kCtrlEnd, false},
      {kEsc, false},          {kCtrlJ, false},      {kIns, false},
  };
  for (const auto& [key, staysInInsertMode] : cases) {
    LineEditor editor;
    // Ins must come last, since Left would switch insert mode off again. The four moves put the
    // cursor at index 4 of 8, inside the middle word, so that deleting and moving in both
    // directions have something to act on.
    applyAll(editor, {"ab cd ef", kLeft, kLeft, kLeft, kLeft, kIns});
    editor.apply(key);
    // The code is widened to int because a uint8_t would be printed as a character, unreadable for
    // control keys.
    EXPECT_EQ(editor.insertMode(), staysInInsertMode) << int{key.code} << (key.extended ? " ext" : "");
  }
}

TEST(LineEditor, OutcomesSayWhatChanged) {
  // The outcome belongs to the last key of each sequence. A change of insert mode counts as Moved
  // even though the cursor index stays, while Right at the end counts as Edited because it adds a
  // blank to the line.
  const struct {
    const char* name;
    std::vector<Keys> keys;
    EditOutcome outcome;
  } cases[] = {
      {"a typed character", {"a"}, EditOutcome::Edited},
      {"a move", {"ab", kLeft}, EditOutcome::Moved},
      {"insert mode on", {kIns}, EditOutcome::Moved},
      {"insert mode left by ctrl+j", {kIns, kCtrlJ}, EditOutcome::Moved},
      {"right appending a blank", {"ab", kRight}, EditOutcome::Edited},
      {"del at the end", {"ab", kDel}, EditOutcome::Silent},
      {"left at the start", {kLeft}, EditOutcome::Silent},
      {"ctrl+t", {"ab", kCtrlT}, EditOutcome::Silent},
      {"f1", {kF1}, EditOutcome::Silent},
      {"esc", {"ab", kEsc}, EditOutcome::Edited},
      {"enter", {"ab", kEnter}, EditOutcome::Submit},
      {"enter on an empty line", {kEnter}, EditOutcome::Submit},
      {"ctrl+c", {"ab", kCtrlC}, EditOutcome::Break},
  };
  for (const auto& c : cases) {
    LineEditor editor;
    EXPECT_EQ(applyAll(editor, c.keys), c.outcome) << c.name;
  }
}

TEST(LineEditor, KeysWithoutAnActionBeepAndChangeNothing) {
  // The list is built from single keys and from ranges of scan codes, all passed as extended
  // keystrokes apart from Ctrl+G and Ctrl+L.
  std::vector<Keystroke> beeping = {
      kUp,   kDown,     kCtrlHome, kCtrlPgDn, kPgUp,
      kPgDn, kShiftTab, kCtrlG,    kCtrlL,    extended(platform::kScanCtrlPgUp)};
  for (uint8_t code = 16; code <= 25; ++code) beeping.push_back(extended(code));    // Alt+Q..P
  for (uint8_t code = 30; code <= 38; ++code) beeping.push_back(extended(code));    // Alt+A..L
  for (uint8_t code = 44; code <= 50; ++code) beeping.push_back(extended(code));    // Alt+Z..M
  for (uint8_t code = 120; code <= 129; ++code) beeping.push_back(extended(code));  // Alt+1..0
  // These are thirty consecutive codes, ten for each of the three shift keys.
  for (uint8_t code = 84; code <= 113; ++code) beeping.push_back(extended(code));  // Shift, Ctrl, Alt+F1..F10
  for (uint8_t code = 135; code <= 140; ++code)
    beeping.push_back(extended(code));  // Shift, Ctrl, Alt+F11, F12
  // 130 and 141 lie directly behind two of the ranges above, so a range test that is one too wide
  // or too narrow makes no difference to the required beep.
  for (const uint8_t code : {1, 76, 130, 141, 255}) beeping.push_back(extended(code));  // not editing keys
  for (const Keystroke keystroke : beeping) {
    LineEditor editor;
    // The cursor ends at index 3 of "ab cd" in insert mode. A refused key that moved the cursor,
    // edited the line or left insert mode would therefore show up in one of the checks.
    applyAll(editor, {"ab cd", kLeft, kLeft, kIns});
    EXPECT_EQ(editor.apply(keystroke), EditOutcome::Beep)
        << int{keystroke.code} << (keystroke.extended ? " ext" : "");
    EXPECT_EQ(editor.line(), "ab cd");
    EXPECT_EQ(editor.cursor(), 3u);
    EXPECT_TRUE(editor.insertMode()) << int{keystroke.code};
  }
}

TEST(LineEditor, ControlKeyTwinsActLikeTheirKeys) {
  // Each pair holds a control character first and the extended key it must equal second.
  const std::pair<Keystroke, Keystroke> twins[] = {
      {kCtrlCloseBracket, kLeft},
      {kCtrlBackslash, kRight},
      {kCtrlK, kHome},
      {kCtrlN, kEnd},
      {kCtrlB, kCtrlLeft},
      {kCtrlF, kCtrlRight},
      {kCtrlE, kCtrlEnd},
      {kCtrlU, kEsc},
      {kCtrlR, kIns},
  };
  for (const auto& [twin, key] : twins) {
    LineEditor byTwin;
    LineEditor byKey;
    // Both editors get the same start, index 4 in insert mode, and are compared with each other
    // and not with fixed results. Ctrl+E and Ctrl+End, for example, must both leave "ab c". What
    // the keys do on their own is checked by the sequences above.
    applyAll(byTwin, {"ab cd ef", kLeft, kLeft, kLeft, kLeft, kIns, twin});
    applyAll(byKey, {"ab cd ef", kLeft, kLeft, kLeft, kLeft, kIns, key});
    EXPECT_EQ(byTwin.line(), byKey.line()) << int{twin.code};
    EXPECT_EQ(byTwin.cursor(), byKey.cursor()) << int{twin.code};
    EXPECT_EQ(byTwin.insertMode(), byKey.insertMode()) << int{twin.code};
  }
}

TEST(LineEditor, WordsAreRunsOfLettersAndDigits) {
  // Indices:         0123456789012
  const std::string line = "abc  de-f 12";
  // The byte 130 splits the text into two words, so Ctrl+Right from index 0 stops at the "s",
  // index 4, and Ctrl+Left from the blank at 5 comes back to it.
  const std::string accented = "caf\x82s x";  // code page 437 130 is not a word character
  // Both keys go to the first character of a word. From 5 in "abc  de-f 12" Ctrl+Right gives 8,
  // because the hyphen ends "de". With no further word the cursor goes to the end of the line,
  // here 12, or to index 0 on the way left, even if a blank stands there.
  const struct {
    std::string line;
    size_t from;
    Keystroke key;
    size_t to;
  } cases[] = {
      {line, 0, kCtrlRight, 5},   {line, 3, kCtrlRight, 5},     {line, 5, kCtrlRight, 8},
      {line, 8, kCtrlRight, 10},  {line, 10, kCtrlRight, 12},   {line, 12, kCtrlRight, 12},
      {line, 12, kCtrlLeft, 10},  {line, 10, kCtrlLeft, 8},     {line, 9, kCtrlLeft, 8},
      {line, 8, kCtrlLeft, 5},    {line, 6, kCtrlLeft, 5},      {line, 5, kCtrlLeft, 0},
      {line, 4, kCtrlLeft, 0},    {line, 0, kCtrlLeft, 0},      {"  ab", 2, kCtrlLeft, 0},
      {"  ab", 0, kCtrlRight, 2}, {accented, 0, kCtrlRight, 4}, {accented, 5, kCtrlLeft, 4},
  };
  for (const auto& c : cases) {
    LineEditor editor;
    applyAll(editor, {c.line, kHome});
    // Right just moves while the cursor is inside the text but appends a blank at its end, so from
    // must not exceed the line's length.
    for (size_t i = 0; i < c.from; ++i) editor.apply(kRight);
    // A wrong starting index would make the result below meaningless, so the test stops here in
    // that case.
    ASSERT_EQ(editor.cursor(), c.from);
    editor.apply(c.key);
    EXPECT_EQ(editor.cursor(), c.to) << '"' << c.line << "\" from " << c.from;
    // Word moves must not edit, not even at the end of the line, where a plain Right adds a blank.
    EXPECT_EQ(editor.line(), c.line);
  }
}

TEST(LineEditor, NoKeystrokeMakesTheLineLongerThan255Bytes) {
  // The line is filled to exactly the limit, so whether a key is accepted depends on whether it
  // would lengthen the line.
  const std::string full(255, 'x');
  const struct {
    const char* name;
    std::vector<Keys> setup;
    Keystroke key;
    // True when the key would lengthen the full line. Overwriting and moving inside the line keep
    // its length and must still work.
    bool refused;
  } cases[] = {
      {"a 256th character", {}, character('y'), true},
      {"a 256th control character", {}, character(1), true},
      {"insert in the middle", {kHome, kIns}, character('y'), true},
      {"right at the end", {kIns}, kRight, true},
      {"tab at the end", {}, kTab, true},
      {"overwrite in the middle", {kHome}, character('y'), false},
      {"tab overwriting in the middle", {kHome}, kTab, false},
      {"right in the middle", {kHome}, kRight, false},
  };
  for (const auto& c : cases) {
    LineEditor editor;
    applyAll(editor, {full});
    // In the setups Home stands before Ins, because Home ends insert mode.
    applyAll(editor, c.setup);
    const size_t cursorBefore = editor.cursor();
    const bool insertBefore = editor.insertMode();
    const EditOutcome outcome = editor.apply(c.key);
    EXPECT_EQ(editor.line().size(), 255u) << c.name;
    if (c.refused) {
      EXPECT_EQ(outcome, EditOutcome::Beep) << c.name;
      EXPECT_EQ(editor.line(), full) << c.name;
      EXPECT_EQ(editor.cursor(), cursorBefore) << c.name;
      // This matters most for Right at the end: an accepted Right leaves insert mode, but a
      // refused one must keep it.
      EXPECT_EQ(editor.insertMode(), insertBefore) << c.name;
    } else {
      EXPECT_NE(outcome, EditOutcome::Beep) << c.name;
      // The accepted keys all start at index 0 and move on, Tab to index 8, so an unchanged cursor
      // would mean the key was dropped without a beep.
      EXPECT_NE(editor.cursor(), cursorBefore) << c.name;
    }
  }
}

TEST(LineEditor, ATabThatWouldPassTheLimitIsRefusedWhole) {
  // From each of these lengths the next multiple of eight is 256, one more than the limit. At 248
  // seven blanks would still fit, but none may be typed.
  for (const size_t length : {248u, 250u, 254u}) {
    LineEditor editor;
    applyAll(editor, {std::string(length, 'x')});
    EXPECT_EQ(editor.apply(kTab), EditOutcome::Beep) << length;
    EXPECT_EQ(editor.line(), std::string(length, 'x'));
  }
  LineEditor editor;
  // From 247 the next stop is 248, so one blank is enough and fits. The Tab after it would need to
  // reach 256 and is refused.
  applyAll(editor, {std::string(247, 'x'), kTab});
  EXPECT_EQ(editor.line(), std::string(247, 'x') + ' ');
  EXPECT_EQ(editor.apply(kTab), EditOutcome::Beep);
}

}  // namespace
}  // namespace zan::console
