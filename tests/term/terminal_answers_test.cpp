// The block shapes the cells are drawn with, as the command line, the environment and the probe's
// answers choose them.
#include "platform/term/terminal_answers.h"

#include <gtest/gtest.h>

#include "platform/term/cell_classifier.h"

namespace zan::platform::term {
namespace {

TEST(TermBlockShapesChoice, SextantsOnlyWhereTheTerminalDrawsThemItself) {
  TerminalAnswers kittyGraphics;
  kittyGraphics.deviceAttributes = true;
  kittyGraphics.kittyGraphics = true;
  TerminalAnswers plain;
  plain.deviceAttributes = true;
  plain.sixel = true;
  const auto identity = [](std::string term, std::string program, std::string vte, bool kittyWindow = false,
                           bool console = false) {
    return TerminalIdentity{std::move(term), std::move(program), std::move(vte), kittyWindow, console};
  };
  const struct {
    const char* what;
    std::optional<BlockShapes> requested;
    TerminalIdentity identity;
    TerminalAnswers answers;
    BlockShapes expected;
  } cases[] = {
      {"xterm", std::nullopt, identity("xterm-256color", "", ""), plain, BlockShapes::Quadrants},
      {"an unknown terminal", std::nullopt, identity("", "", ""), TerminalAnswers{}, BlockShapes::Quadrants},
      {"kitty by its TERM", std::nullopt, identity("xterm-kitty", "", ""), plain, BlockShapes::Sextants},
      {"kitty by its window", std::nullopt, identity("tmux-256color", "tmux", "", true), plain,
       BlockShapes::Sextants},
      {"foot", std::nullopt, identity("foot", "", ""), plain, BlockShapes::Sextants},
      {"foot's fuller entry", std::nullopt, identity("foot-extra", "", ""), plain, BlockShapes::Sextants},
      {"WezTerm", std::nullopt, identity("xterm-256color", "WezTerm", ""), plain, BlockShapes::Sextants},
      {"Ghostty", std::nullopt, identity("xterm-ghostty", "ghostty", ""), plain, BlockShapes::Sextants},
      {"VTE 0.76", std::nullopt, identity("xterm-256color", "", "7600"), plain, BlockShapes::Sextants},
      {"a later VTE", std::nullopt, identity("xterm-256color", "", "8003"), plain, BlockShapes::Sextants},
      {"VTE 0.74", std::nullopt, identity("xterm-256color", "", "7402"), plain, BlockShapes::Quadrants},
      {"a VTE_VERSION that is no number", std::nullopt, identity("xterm-256color", "", "7600x"), plain,
       BlockShapes::Quadrants},
      {"another TERM_PROGRAM", std::nullopt, identity("xterm-256color", "Apple_Terminal", ""), plain,
       BlockShapes::Quadrants},
      {"the kitty graphics answered", std::nullopt, identity("xterm-256color", "", ""), kittyGraphics,
       BlockShapes::Sextants},
      {"the Linux console", std::nullopt, identity("linux", "", "", false, true), plain,
       BlockShapes::HalfBlocks},
      {"sextants asked for in xterm", BlockShapes::Sextants, identity("xterm", "", ""), plain,
       BlockShapes::Sextants},
      {"quadrants asked for in kitty", BlockShapes::Quadrants, identity("xterm-kitty", "", ""), kittyGraphics,
       BlockShapes::Quadrants},
      {"halves asked for on the console", BlockShapes::UpperLowerHalves,
       identity("linux", "", "", false, true), plain, BlockShapes::UpperLowerHalves},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chooseBlockShapes(c.requested, c.identity, c.answers), c.expected) << c.what;
}

}  // namespace
}  // namespace zan::platform::term
