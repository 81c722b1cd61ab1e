// Key scripts: characters, named keys, snapshots, and the refusals with their positions.
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <variant>

namespace zan::platform {
namespace {

// Checks how parseKeyScript turns script text into a list of steps, or into an error with a line
// and a column. The helper unwraps the result for tests that expect success: a refusal is recorded
// as a failure and gives an empty list, so callers must check the size before they index. One
// table tries single tokens and one script checks the order of keys and snapshots. The refused
// scripts go straight to the parser, since there the error is the wanted result.
std::vector<ScriptStep> parsed(std::string_view script) {
  auto result = parseKeyScript(script);
  if (const auto* error = std::get_if<ScriptError>(&result)) {
    ADD_FAILURE() << "refused: " << error->message;
    return {};
  }
  return std::get<std::vector<ScriptStep>>(result);
}

struct NamedKeyCase {
  const char* name;
  KeyEvent::Kind kind;
  bool hasKeystroke;
  bool extended;
  uint8_t code;
};

TEST(KeyScriptTest, NamedKeys) {
  using Kind = KeyEvent::Kind;
  // Where extended is true the code numbers a key instead of a character: {Ctrl+A} expects 1,
  // {Alt+A} expects 30 with the flag set. A row without a keystroke never has its code compared,
  // so the 0 there is only filler. The two UTF-8 bytes of é must give a single step with code 130,
  // its place in code page 437.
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
    // Fatal, because steps[0] is read next and a refused script leaves the list empty.
    ASSERT_EQ(steps.size(), 1u) << c.name;
    const KeyEvent& event = steps[0].event;
    EXPECT_EQ(event.kind, c.kind) << c.name;
    // Also fatal: the optional is dereferenced below and must not be empty there.
    ASSERT_EQ(event.keystroke.has_value(), c.hasKeystroke) << c.name;
    if (c.hasKeystroke) {
      EXPECT_EQ(event.keystroke->extended, c.extended) << c.name;
      EXPECT_EQ(event.keystroke->code, c.code) << c.name;
    }
  }
}

TEST(KeyScriptTest, LineBreaksAreIgnoredAndSnapshotsKeepTheirPlace) {
  // Neither CR LF nor a lone LF makes a step, so a, b, the snapshot, c and Enter add up to five.
  const auto steps = parsed("ab\r\n{snap intro}\nc{Enter}");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].event.keystroke->code, 'a');
  EXPECT_EQ(steps[1].event.keystroke->code, 'b');
  EXPECT_EQ(steps[2].snapshot, "intro");
  EXPECT_EQ(steps[3].event.keystroke->code, 'c');
  EXPECT_EQ(steps[4].event.keystroke->code, 13);
}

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

}  // namespace
}  // namespace zan::platform
