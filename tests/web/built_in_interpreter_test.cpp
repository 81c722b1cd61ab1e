// The page's stand-in interpreter: it greets, echoes and edits the line, answers every command but
// EXIT with "Bad command or file name", and leaves on EXIT in any letter case.
#include "platform/web/built_in_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace zan::platform::web {
namespace {

// Builds the press of a character key; the false marks the keystroke as not extended. Extended
// keys are written out in full where a test needs one.
KeyEvent key(uint8_t code) {
  return {KeyEvent::Kind::Press, Keystroke{false, code}};
}

// Types `text` (code page 437 bytes), then Enter when `enter`; the output of it all, and whether the
// interpreter was left.
BuiltInInterpreter::Reply typeLine(BuiltInInterpreter& interpreter, std::string_view text,
                                   bool enter = true) {
  // Collects the replies of the single keys, so a test can compare the output of a whole line at
  // once.
  BuiltInInterpreter::Reply all;
  for (const char c : text) {
    const auto reply = interpreter.type(key(static_cast<uint8_t>(c)));
    all.output += reply.output;
    // Once set, this stays set, so leaving in the middle of the text is not hidden by the replies
    // that follow.
    all.exited = all.exited || reply.exited;
  }
  // Without Enter the text stays in the interpreter's line, which lets a test edit or abandon it
  // before it is run.
  if (enter) {
    const auto reply = interpreter.type(key(kEnter));
    all.output += reply.output;
    all.exited = all.exited || reply.exited;
  }
  return all;
}

TEST(BuiltInInterpreterTest, GreetsInOneLineThenPrompts) {
  const std::string greeting = BuiltInInterpreter::greeting();
  EXPECT_EQ(greeting,
            "ZAN web version: there is no command interpreter here. Type EXIT to return.\r\n\r\nC:\\>");
  // The position of the first CR LF is the length of the first line. Were there none, find would
  // return npos and the check would fail as well.
  EXPECT_LT(greeting.find("\r\n"), 80u) << "the line fits a screen row";
}

// Blanks around the word are ignored, but the rest must be exactly EXIT: "exit now", "EXIT2" and
// "EXI" are bad commands.
TEST(BuiltInInterpreterTest, ExitInAnyLetterCaseLeavesAndAnythingElseIsABadCommand) {
  struct Case {
    const char* line;
    bool exits;
  };
  const Case cases[] = {
      {"EXIT", true},      {"exit", true},   {"Exit", true},     {"eXiT", true},
      {"  exit  ", true},  {"dir", false},   {"EXIT2", false},   {"EXI", false},
      {"exit now", false}, {"cd \\", false}, {"command", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new interpreter for each row, so nothing typed in one row can reach the next.
    BuiltInInterpreter interpreter;
    const auto reply = typeLine(interpreter, c.line);
    EXPECT_EQ(reply.exited, c.exits);
    // Leaving ends the line and prints no further prompt; a bad command is followed by an empty
    // line and a new prompt. The typed text itself comes first, as its echo.
    const std::string answer = c.exits ? "\r\n" : "\r\nBad command or file name\r\n\r\nC:\\>";
    EXPECT_EQ(reply.output, std::string(c.line) + answer);
  }
}

// A line of blanks counts as empty: the blanks are echoed, but no error message follows.
TEST(BuiltInInterpreterTest, ABlankLineGivesAFreshPrompt) {
  BuiltInInterpreter interpreter;
  EXPECT_EQ(typeLine(interpreter, "").output, "\r\nC:\\>");
  EXPECT_EQ(typeLine(interpreter, "   ").output, "   \r\nC:\\>");
}

TEST(BuiltInInterpreterTest, BackspaceAndEscEditTheLine) {
  BuiltInInterpreter interpreter;
  // "exot", two back, "it": EXIT.
  typeLine(interpreter, "exot", false);
  // A character is taken off the screen by stepping back, writing a blank over it and stepping
  // back again.
  EXPECT_EQ(interpreter.type(key(kBackspace)).output, "\b \b");
  EXPECT_EQ(interpreter.type(key(kBackspace)).output, "\b \b");
  EXPECT_TRUE(typeLine(interpreter, "it").exited);

  BuiltInInterpreter other;
  typeLine(other, "dir", false);
  // Esc erases one character at a time, so the three letters of "dir" give the sequence three
  // times.
  EXPECT_EQ(other.type(key(kEscape)).output, "\b \b\b \b\b \b");
  EXPECT_TRUE(typeLine(other, "exit").exited);
  // Enter has emptied the line, so Backspace must not erase into what stands before it, such as
  // the prompt.
  EXPECT_EQ(other.type(key(kBackspace)).output, "") << "nothing left to take back";
}

TEST(BuiltInInterpreterTest, CtrlCAndBreakAbandonTheLine) {
  for (const KeyEvent& abandon : {key(kCtrlC), KeyEvent{KeyEvent::Kind::Break, std::nullopt}}) {
    BuiltInInterpreter interpreter;
    typeLine(interpreter, "exi", false);
    const auto reply = interpreter.type(abandon);
    EXPECT_EQ(reply.output, "^C\r\n\r\nC:\\>");
    EXPECT_FALSE(reply.exited);
    // Had "exi" been kept, this "t" and Enter would complete EXIT and leave.
    EXPECT_FALSE(typeLine(interpreter, "t").exited) << "the abandoned letters are gone";
  }
}

TEST(BuiltInInterpreterTest, CharactersEchoAsUtf8AndOtherKeysDoNothing) {
  BuiltInInterpreter interpreter;
  EXPECT_EQ(interpreter.type(key(130)).output, "\xC3\xA9");  // é
  EXPECT_EQ(interpreter.type(key(kTab)).output, "");
  EXPECT_EQ(interpreter.type(key(kCtrlA)).output, "");
  EXPECT_EQ(interpreter.type({KeyEvent::Kind::Press, Keystroke{true, kScanLeft}}).output, "");
  EXPECT_EQ(interpreter.type({KeyEvent::Kind::Press, std::nullopt}).output, "");
  // No text is added here, only Enter. The error message instead of a fresh prompt shows that the
  // é is still in the line.
  EXPECT_EQ(typeLine(interpreter, "").output, "\r\nBad command or file name\r\n\r\nC:\\>");
}

// A character beyond the limit only sounds the bell and is not echoed; one Backspace makes room
// for exactly one more.
TEST(BuiltInInterpreterTest, TheLineStopsWhereTheRowEnds) {
  BuiltInInterpreter interpreter;
  const std::string full(BuiltInInterpreter::kLineLimit, 'x');
  EXPECT_EQ(typeLine(interpreter, full, false).output, full);
  EXPECT_EQ(interpreter.type(key('y')).output, "\a");
  EXPECT_EQ(interpreter.type(key(kBackspace)).output, "\b \b");
  EXPECT_EQ(interpreter.type(key('y')).output, "y");
}

}  // namespace
}  // namespace zan::platform::web
