// Key scripts: characters, named keys, snapshots, and the refusals with their positions.
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/key_codes.h"

namespace zan::platform::headless {
namespace {

// Runs key scripts written as text through parseKeyScript and KeyScript::check and compares what
// comes back, which is either the list of steps or a ScriptError with its message, line and
// column. Tests of accepted scripts go through parsed, which records a refusal as a failure and
// hands back an empty list, so they check the number of steps before they index it. Tests of
// refused scripts call the parser directly and look for the error in the variant. The last test
// plays a checked script through next() until it runs out.
std::vector<ScriptStep> parsed(std::string_view script) {
  auto result = parseKeyScript(script);
  if (const auto* error = std::get_if<ScriptError>(&result)) {
    ADD_FAILURE() << "refused: " << error->message;
    return {};
  }
  return std::get<std::vector<ScriptStep>>(result);
}

// One script that must give exactly one step. When hasKeystroke is false, extended and code are
// not compared.
struct NamedKeyCase {
  const char* name;
  KeyEvent::Kind kind;
  bool hasKeystroke;
  bool extended;
  uint8_t code;
};

TEST(KeyScriptTest, NamedKeys) {
  using Kind = KeyEvent::Kind;
  // The same letter gives different keystrokes by modifier: {Ctrl+A} is the plain code 1, {Alt+A}
  // the extended code 30. Likewise {Tab} is plain 9 but {Shift+Tab} is extended 15. The function
  // keys are not one run: F1 is 59 and F10 is 68, but F11 jumps to 133. A closing brace outside a
  // name stands for itself, while an opening one must be doubled.
  const NamedKeyCase cases[] = {
      {"{Enter}", Kind::Press, true, false, 13},      {"{Esc}", Kind::Press, true, false, 27},
      {"{Backspace}", Kind::Press, true, false, 8},   {"{Tab}", Kind::Press, true, false, 9},
      {"{Del}", Kind::Press, true, true, 83},         {"{Ins}", Kind::Press, true, true, 82},
      {"{Home}", Kind::Press, true, true, 71},        {"{End}", Kind::Press, true, true, 79},
      {"{Left}", Kind::Press, true, true, 75},        {"{Right}", Kind::Press, true, true, 77},
      {"{Up}", Kind::Press, true, true, 72},          {"{Down}", Kind::Press, true, true, 80},
      {"{PgUp}", Kind::Press, true, true, 73},        {"{PgDn}", Kind::Press, true, true, 81},
      {"{F1}", Kind::Press, true, true, 59},          {"{F10}", Kind::Press, true, true, 68},
      {"{F11}", Kind::Press, true, true, 133},        {"{F12}", Kind::Press, true, true, 134},
      {"{Shift+Tab}", Kind::Press, true, true, 15},   {"{Ctrl+A}", Kind::Press, true, false, 1},
      {"{Ctrl+Z}", Kind::Press, true, false, 26},     {"{Ctrl+Left}", Kind::Press, true, true, 115},
      {"{Ctrl+Right}", Kind::Press, true, true, 116}, {"{Ctrl+Home}", Kind::Press, true, true, 119},
      {"{Ctrl+End}", Kind::Press, true, true, 117},   {"{Ctrl+PgUp}", Kind::Press, true, true, 132},
      {"{Ctrl+PgDn}", Kind::Press, true, true, 118},  {"{Alt+Q}", Kind::Press, true, true, 16},
      {"{Alt+A}", Kind::Press, true, true, 30},       {"{Alt+M}", Kind::Press, true, true, 50},
      {"{Alt+1}", Kind::Press, true, true, 120},      {"{Alt+9}", Kind::Press, true, true, 128},
      {"{Alt+0}", Kind::Press, true, true, 129},      {"{Shift}", Kind::Press, false, false, 0},
      {"{Ctrl}", Kind::Press, false, false, 0},       {"{Alt}", Kind::Press, false, false, 0},
      {"{Ctrl+Break}", Kind::Break, false, false, 0}, {"{{", Kind::Press, true, false, '{'},
      {"}", Kind::Press, true, false, '}'},           {"\xC3\xA9", Kind::Press, true, false, 130},  // é
  };
  for (const auto& c : cases) {
    const auto steps = parsed(c.name);
    // A refused script arrives here as an empty list, so this must stop the test before steps[0]
    // is read.
    ASSERT_EQ(steps.size(), 1u) << c.name;
    const KeyEvent& event = steps[0].event;
    EXPECT_EQ(event.kind, c.kind) << c.name;
    // The optional is dereferenced below, so a mismatch has to end the test here.
    ASSERT_EQ(event.keystroke.has_value(), c.hasKeystroke) << c.name;
    if (c.hasKeystroke) {
      EXPECT_EQ(event.keystroke->extended, c.extended) << c.name;
      EXPECT_EQ(event.keystroke->code, c.code) << c.name;
    }
  }
}

TEST(KeyScriptTest, LineBreaksAreIgnoredAndSnapshotsKeepTheirPlace) {
  // The CR LF and the lone LF give no step, so five remain: a, b, the snapshot, c and Enter. Only
  // {Enter} types Enter.
  const auto steps = parsed("ab\r\n{snap intro}\nc{Enter}");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].event.keystroke->code, 'a');
  EXPECT_EQ(steps[1].event.keystroke->code, 'b');
  EXPECT_EQ(steps[2].snapshot, "intro");
  EXPECT_EQ(steps[3].event.keystroke->code, 'c');
  EXPECT_EQ(steps[4].event.keystroke->code, kEnter);
}

// Where a refusal must point. Lines and columns count from 1, and a bad name is reported at its
// opening brace.
struct RefusalCase {
  const char* script;
  int line;
  int column;
};

TEST(KeyScriptTest, RefusalsSayWhere) {
  for (const auto& c : {RefusalCase{"abc{Foo}", 1, 4}, RefusalCase{"a\nbc{F13}", 2, 3},
                        RefusalCase{"{Enter", 1, 1}, RefusalCase{"x\xE2\x82\xAC", 1, 2},  // the euro sign
                        RefusalCase{"{snap ../x}", 1, 1}, RefusalCase{"{Ctrl+1}", 1, 1}}) {
    auto result = parseKeyScript(c.script);
    const auto* error = std::get_if<ScriptError>(&result);
    ASSERT_NE(error, nullptr) << c.script;
    EXPECT_EQ(error->line, c.line) << c.script;
    EXPECT_EQ(error->column, c.column) << c.script;
  }
}

// The script is a string_view because some rows contain a NUL. Those rows need the sv suffix:
// built from a plain literal, the view would end at the NUL and test a shorter script.
struct MessageCase {
  std::string_view script;
  int line;
  int column;
  std::string_view message;
};

TEST(KeyScriptTest, RefusalsShowEveryUnprintableByteAsItsCode) {
  using namespace std::string_view_literals;
  const MessageCase cases[] = {
      // No number of keys wraps round into F1..F12, nor overflows on the way.
      {"{F2147483648}", 1, 1, "unknown key name {F2147483648}"},
      {"{F4294967297}", 1, 1, "unknown key name {F4294967297}"},
      {"{F99999999999999999999}", 1, 1, "unknown key name {F99999999999999999999}"},
      {"{F100}", 1, 1, "unknown key name {F100}"},
      {"{F012}", 1, 1, "unknown key name {F012}"},
      {"{F0}", 1, 1, "unknown key name {F0}"},
      {"{F}", 1, 1, "unknown key name {F}"},
      {"ab{Fo\0o}"sv, 1, 3, "unknown key name {Fo\\x00o}"},
      {"{\xFF\xFEx}", 1, 1, "unknown key name {\\xFF\\xFEx}"},
      {"{Esc\x1B\x7F\t}", 1, 1, "unknown key name {Esc\\x1B\\x7F\\x09}"},
      {"{caf\xC3\xA9}", 1, 1, "unknown key name {caf\\xC3\\xA9}"},
      // A snapshot's name must be a file name of its own: not empty, no NUL, no directory in it.
      {"{snap a\0b}"sv, 1, 1, "a snapshot needs a plain name: {snap a\\x00b}"},
      {"{snap \0}"sv, 1, 1, "a snapshot needs a plain name: {snap \\x00}"},
      {"x{snap }", 1, 2, "a snapshot needs a plain name: {snap }"},
      {"{snap a/b}", 1, 1, "a snapshot needs a plain name: {snap a/b}"},
      {"{snap /}", 1, 1, "a snapshot needs a plain name: {snap /}"},
      {"\n\nab\0"sv, 3, 3, "the character \"\\x00\" (U+0000) has no code page 437 code"},
      {"\t", 1, 1, "the character \"\\x09\" (U+0009) has no code page 437 code"},
      {"x\xE2\x82\xAC", 1, 2, "the character \"\\xE2\\x82\\xAC\" (U+20AC) has no code page 437 code"},
      {"\xF0\x9F\x98\x80", 1, 1,
       "the character \"\\xF0\\x9F\\x98\\x80\" (U+1F600) has no code page 437 code"},
      {"a\xFF!", 1, 2, "malformed UTF-8"},
      {"{\0"sv, 1, 1, "a { without its closing }"},
  };
  for (const auto& c : cases) {
    // Failure messages show the script in this form because the raw bytes may hold NULs or
    // malformed UTF-8.
    const std::string shown = printableBytes(c.script);
    auto result = parseKeyScript(c.script);
    const auto* error = std::get_if<ScriptError>(&result);
    ASSERT_NE(error, nullptr) << shown;
    EXPECT_EQ(error->message, c.message) << shown;
    EXPECT_EQ(error->line, c.line) << shown;
    EXPECT_EQ(error->column, c.column) << shown;
  }
}

TEST(KeyScriptTest, PrintableBytesKeepsPrintableAsciiAndWritesTheRestAsCodes) {
  using namespace std::string_view_literals;
  // Space and tilde are the two ends of the range that is kept; 0x1F and 0x7F lie just outside it.
  // A backslash is not doubled, so the result cannot be turned back into bytes without ambiguity.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" ~AZaz09{}\\/", " ~AZaz09{}\\/"},
      {"\0"sv, "\\x00"},
      {"\x1F\x7F\x80\xFF", "\\x1F\\x7F\\x80\\xFF"},
      {"a\nb", "a\\x0Ab"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(printableBytes(bytes), shown) << shown;
}

TEST(KeyScriptTest, AScriptIsCheckedWholeThenPlayedStepByStep) {
  // Four steps are expected: a, the snapshot, F12 and one opening brace. The line break between
  // them adds none.
  auto checked = KeyScript::check("a{snap one}\r\n{F12}{{");
  ASSERT_TRUE(std::holds_alternative<KeyScript>(checked));
  // A reference into the variant, so checked must outlive it. Each next() call advances this same
  // object.
  auto& script = std::get<KeyScript>(checked);
  auto step = script.next();
  // The step is tested before its keystroke, since next() gives an empty result at the end and a
  // snapshot is a step too.
  ASSERT_TRUE(step && step->event.keystroke);
  EXPECT_EQ(step->event.keystroke->code, 'a');
  step = script.next();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->snapshot, "one");
  step = script.next();
  ASSERT_TRUE(step && step->event.keystroke);
  EXPECT_EQ(*step->event.keystroke, (Keystroke{true, kScanF12}));
  step = script.next();
  ASSERT_TRUE(step && step->event.keystroke);
  EXPECT_EQ(*step->event.keystroke, (Keystroke{false, '{'}));
  EXPECT_FALSE(script.next());
  EXPECT_FALSE(script.next()) << "an ended script stays ended";

  // A fault anywhere refuses the whole script, however much of it would play.
  auto refused = KeyScript::check(std::string(100000, 'a') + "\n{Foo}");
  const auto* error = std::get_if<ScriptError>(&refused);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->line, 2);
}

}  // namespace
}  // namespace zan::platform::headless
