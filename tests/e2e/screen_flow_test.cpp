// The screens through zan-headless: the intro, entry and menu texts at their places and colours,
// rejected answers, the menu's answers and its scrolling, and the key that ends the save wait.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/headless_run.h"
#include "tests/support/northland.h"

namespace zan::testing {
namespace {

// Answers every question including the name, so a script needs only one key before it to leave the
// intro and reaches the results and menu right after it.
const std::string kNorthlandExample(kNorthlandAnswers);

TEST(ScreenFlowTest, IntroTextsInTheBackdropsLastColour) {
  const HeadlessRun run = runHeadless("{snap intro}");
  // Status 3 means the keys ran out while the program still wanted one. Scripts that stop at a
  // snapshot end this way, and their snapshots can still be read.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.standardError, "zan-headless: key script ended\n");
  const Snapshot intro = run.snapshot("intro");
  EXPECT_TRUE(showsText(intro, 5, 11, " This program calculates how many tanks you would need to ", 9));
  EXPECT_TRUE(showsText(intro, 6, 7, " successfully invade and defeat an opponent in ZAN.  If you find ", 9));
  EXPECT_TRUE(
      showsText(intro, 7, 7, " this utility useful I hope you would contribute $5 to it's author. ", 9));
  EXPECT_TRUE(showsText(intro, 8, 11, " Contributions, questions and comments should be sent to: ", 9));
  // The maker's lines: one blank at each end, at their columns, ending by column 80.
  for (const auto& [row, column] :
       {std::pair{10, 25}, {11, 25}, {12, 25}, {13, 35}, {17, 3}, {18, 5}, {20, 17}, {21, 21}}) {
    // Screen rows and columns count from 1 and string positions from 0, hence the subtractions
    // here and below.
    const std::string line = intro.rows[static_cast<size_t>(row - 1)];
    EXPECT_EQ(line.substr(static_cast<size_t>(column - 1), 2).front(), ' ') << row;
    const auto last = line.find_last_not_of(' ');
    // Without this stop a blank row would slip through the next check, because npos + 1 wraps to 0
    // and is less than the row's size.
    ASSERT_NE(last, std::string::npos) << row;
    EXPECT_LT(last + 1, line.size()) << "row " << row << " must end with a blank by column 80";
    const auto first = line.find_first_not_of(' ', static_cast<size_t>(column - 1));
    // Position `column` counted from 0 is one cell right of the text's start. For column 25 the
    // blank is at index 24 and the first letter must be at index 25, which allows exactly one
    // leading blank.
    EXPECT_EQ(first, static_cast<size_t>(column)) << "row " << row << " starts at column " << column;
  }
  // The final snapshot is taken when the run ends; equal pixels show that nothing was drawn after
  // the intro was complete.
  const auto final = run.snapshot("final");
  EXPECT_EQ(final.pixels, intro.pixels);
}

TEST(ScreenFlowTest, TheIntroKeyIsNotTyped) {
  const HeadlessRun run = runHeadless("Z{snap name}{Ins}{snap insert}");
  const Snapshot name = run.snapshot("name");
  EXPECT_TRUE(showsText(name, 15, 34, " Empire Name ", 15));
  EXPECT_TRUE(showsText(name, 16, 23, "? ", 15));
  // The answer begins at column 25, right after "? ", so a Z here would mean that the intro's key
  // was passed on. Only the text grid can tell, since the cursor alters this cell's pixels.
  EXPECT_EQ(name.text(16, 25, 1), " ");
  // The cursor at column 25 is an exclusive-or in colour 15: the whole cell in overwrite mode, the
  // lower half in insert mode, over whatever the backdrop drew there.
  const Snapshot insert = run.snapshot("insert");
  // Cells are 8 pixels wide and 16 high, so row 16, column 25 covers y 240 to 255 and x 192 to
  // 199.
  for (int y = 15 * 16; y < 16 * 16; ++y) {
    for (int x = 24 * 8; x < 25 * 8; ++x) {
      const bool lowerHalf = y >= 15 * 16 + 8;
      // Both snapshots carry a cursor, so they are compared with each other. In the lower half
      // both are inverted and must be equal; in the upper half only the first is, and a second
      // exclusive-or takes it back: a backdrop pixel of 9 shows as 6, and 6 ^ 15 is 9.
      ASSERT_EQ(insert.pixel(x, y), lowerHalf ? name.pixel(x, y) : (name.pixel(x, y) ^ 15)) << x << "," << y;
    }
  }
}

// Apart from "typed", each snapshot follows the Enter of the answer before it, so it shows the
// question it is named after still waiting for its answer.
TEST(ScreenFlowTest, EntryPromptsAndAnswerPositions) {
  const HeadlessRun run = runHeadless(
      "xIron Fist{snap typed}{Enter}{snap networth}1000000{Enter}{snap regions}250{Enter}{snap soldiers}"
      "40025{Enter}{snap jets}1250{Enter}{snap bases}300{Enter}{snap tanks}2000{Enter}{snap results}");
  const Snapshot typed = run.snapshot("typed");
  EXPECT_TRUE(showsText(typed, 16, 23, "? Iron Fist", 15));
  // The column is that of the text's leading blank, which belongs to the prompt and is checked
  // with it.
  struct Prompt {
    const char* snapshot;
    int column;
    const char* text;
  };
  for (const Prompt& p : {Prompt{"networth", 28, " Enter Player's NetWorth "},
                          Prompt{"regions", 25, " Opponents Number of Regions "},
                          Prompt{"soldiers", 24, " Opponents Number of Soldiers "},
                          Prompt{"jets", 27, " Opponents Number Of Jets "},
                          Prompt{"bases", 23, " Opponents Number of Missile Bases "},
                          Prompt{"tanks", 27, " Opponents Number Of Tanks "}}) {
    const Snapshot shot = run.snapshot(p.snapshot);
    EXPECT_TRUE(showsText(shot, 15, p.column, p.text, 15)) << p.snapshot;
    EXPECT_TRUE(showsText(shot, 16, 36, "? ", 15)) << p.snapshot;
    // The black band of the blanked prompt rows, left of the prompt and of the answer.
    EXPECT_TRUE(isBlack(shot, 15, 23, p.column - 23)) << p.snapshot;
    // Thirteen cells from column 23 reach column 35, just before the question mark at 36. In the
    // row above, the width depends on the prompt: 5 cells for the net worth at column 28, none for
    // the missile bases at column 23.
    EXPECT_TRUE(isBlack(shot, 16, 23, 13)) << p.snapshot;
  }
  // The missile bases prompt's last blank stays black at column 57.
  EXPECT_TRUE(isBlack(run.snapshot("tanks"), 15, 57, 1));
  // The missile bases prompt is 35 characters long and covers columns 23 to 57, while the tanks
  // prompt after it ends at column 53, so this cell can only come from the earlier one.
  EXPECT_EQ(run.snapshot("tanks").text(15, 57, 1), " ");
}

// Text that is no number gets only the request to redo; 2147483648, one above the largest signed
// 32-bit number, gets "Overflow" first. Messages start two rows below the answer, and the new
// question stands at column 1 instead of 36: the answer on row 16 is asked again on row 19, and
// that one on row 23.
TEST(ScreenFlowTest, RejectedAnswersAreAskedAgainBelow) {
  const HeadlessRun run = runHeadless("xN{Enter}abc{Enter}{snap plain}2147483648{Enter}{snap overflow}");
  const Snapshot plain = run.snapshot("plain");
  EXPECT_TRUE(showsText(plain, 16, 36, "? abc", 15));
  EXPECT_EQ(plain.text(17, 1, 80), std::string(80, ' '));
  EXPECT_TRUE(showsText(plain, 18, 1, "Redo from start", 15));
  EXPECT_TRUE(showsText(plain, 19, 1, "? ", 15));
  const Snapshot overflow = run.snapshot("overflow");
  EXPECT_TRUE(showsText(overflow, 19, 1, "? 2147483648", 15));
  EXPECT_TRUE(showsText(overflow, 21, 1, "Overflow", 15));
  EXPECT_TRUE(showsText(overflow, 22, 1, "Redo from start", 15));
  EXPECT_TRUE(showsText(overflow, 23, 1, "? ", 15));
}

TEST(ScreenFlowTest, ResultsAndMenuColours) {
  const HeadlessRun run = runHeadless(std::string("x") + kNorthlandExample + "{snap menu}Q{Enter}");
  EXPECT_EQ(run.status, 0);
  const Snapshot menu = run.snapshot("menu");
  EXPECT_TRUE(showsText(menu, 1, 36, "Northland", 15));
  EXPECT_TRUE(showsText(menu, 2, 1, "Networth -  1,000,000", 15));
  EXPECT_TRUE(showsText(menu, 27, 9, " (P)rint a Copy to Printer       (W)rite to File       (Q)uit ", 9));
  EXPECT_TRUE(showsText(menu, 28, 18, " (N)ew File                    (D)os Shell ", 9));
  // The answer shares row 28 with the second menu line, which starts at column 18. That leaves
  // columns 3 to 17 for typing before the two meet.
  EXPECT_TRUE(showsText(menu, 28, 1, "? ", 15));
}

TEST(ScreenFlowTest, MenuAnswersThatMatchNothingAreAskedAgain) {
  // An answer counts only as a single letter: a doubled letter, a whole word and a valid letter
  // followed by more are turned down like an unknown or empty one.
  for (const std::string answer : {"x", "", "PP", "Print", "w w"}) {
    const HeadlessRun run =
        runHeadless(std::string("x") + kNorthlandExample + answer + "{Enter}{snap again}");
    // The program must still be waiting when the keys run out; a status of 0 would mean that the
    // answer had made it quit.
    EXPECT_EQ(run.status, 3) << answer;
    const Snapshot again = run.snapshot("again");
    EXPECT_TRUE(showsText(again, 28, 1, "? ", 15)) << answer;
    EXPECT_TRUE(showsText(again, 27, 9, " (P)rint a Copy to Printer       (W)rite to File       (Q)uit ", 9))
        << answer;
    // The title is still on row 1, so asking again after such an answer does not scroll the
    // screen.
    EXPECT_TRUE(showsText(again, 1, 36, "Northland", 15)) << answer;
  }
}

TEST(ScreenFlowTest, QuitEndsTheProgramInEitherCase) {
  for (const std::string answer : {"q", "Q"}) {
    const HeadlessRun run = runHeadless(std::string("x") + kNorthlandExample + answer + "{Enter}");
    EXPECT_EQ(run.status, 0) << answer;
    EXPECT_EQ(run.standardOutput, "") << answer;
  }
}

TEST(ScreenFlowTest, ANewCalculationAsksForTheNameAgain) {
  for (const std::string answer : {"n", "N"}) {
    const HeadlessRun run = runHeadless(std::string("x") + kNorthlandExample + answer + "{Enter}{snap name}");
    const Snapshot name = run.snapshot("name");
    EXPECT_TRUE(showsText(name, 15, 34, " Empire Name ", 15)) << answer;
    EXPECT_TRUE(showsText(name, 16, 23, "? ", 15)) << answer;
    // These nine cells held the title "Northland" on the results screen, so blanks show that the
    // old report was cleared.
    EXPECT_EQ(name.text(1, 36, 9), "         ") << answer;
  }
}

// Seventeen letters from column 3 end at column 19. They cover the second menu line's leading
// blank and its opening parenthesis, and the rest of that line stays from column 20 on. The old
// answer remains visible because the new question rewrites only its own two cells.
TEST(ScreenFlowTest, ALongMenuAnswerIsTypedOverTheSecondMenuLine) {
  const HeadlessRun run =
      runHeadless(std::string("x") + kNorthlandExample + "abcdefghijklmnopq{Enter}{snap long}");
  const Snapshot shot = run.snapshot("long");
  // Column 3 holds the cursor of the next answer, so its pixels are inverted.
  EXPECT_EQ(shot.text(28, 1, 19), "? abcdefghijklmnopq");
  EXPECT_TRUE(showsText(shot, 28, 4, "bcdefghijklmnopq", 15));
  EXPECT_TRUE(showsText(shot, 28, 20, "N)ew File", 9));
}

// The answer with a comma is refused with the same message as a bad number, whereas zz is merely
// an answer the menu does not know. The first refusal scrolls the screen up two rows and the Enter
// after zz one more, so what stood on row 27 ends on row 24.
TEST(ScreenFlowTest, ARejectedMenuAnswerScrollsTheReportUp) {
  const HeadlessRun run =
      runHeadless(std::string("x") + kNorthlandExample + "a,b{Enter}{snap redo}zz{Enter}{snap after}");
  const Snapshot redo = run.snapshot("redo");
  EXPECT_TRUE(showsText(redo, 28, 1, "Redo from start", 15));
  EXPECT_TRUE(showsText(redo, 29, 1, "? ", 15));
  const Snapshot after = run.snapshot("after");
  EXPECT_TRUE(showsText(after, 24, 9, " (P)rint a Copy to Printer       (W)rite to File       (Q)uit ", 9));
  EXPECT_TRUE(showsText(after, 25, 1, "? a,b", 15));
  // The second menu line moves up together with the answer typed on its row.
  EXPECT_TRUE(showsText(after, 25, 18, " (N)ew File ", 9));
  EXPECT_TRUE(showsText(after, 27, 1, "Redo from start", 15));
  EXPECT_EQ(after.text(28, 1, 4), "? zz");
  // The next answer is asked on row 28 again, over the old one, and its cursor covers the first z.
  // Only the second can be checked by its pixels.
  EXPECT_TRUE(showsText(after, 28, 4, "z", 15));
  // The title and the first two report lines have left the screen.
  EXPECT_TRUE(showsText(after, 1, 1, "Regions -        250", 15));
}

}  // namespace
}  // namespace zan::testing
