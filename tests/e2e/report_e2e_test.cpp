// The calculation and the report end to end: the Northland example's results screen row for row,
// refused overflowing answers, long names, and the saved and printed report files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/headless_run.h"
#include "tests/support/northland.h"

namespace zan::testing {
namespace {

// Holds the six figure answers without the empire name, so that each test here can type a name of
// its own before them.
const std::string kFigures(kNorthlandFigureAnswers);

// Fills a row out to the 80 characters a snapshot row holds. The text must be plain ASCII of at
// most 80 characters: a longer one would wrap the unsigned subtraction, and the string constructor
// would throw.
std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// The name has 9 letters, so centring it leaves (80 - 9) / 2 = 35 whole blanks before it. Snapshot
// rows count from 0 but showsText counts from 1, hence figure line i is rows[i + 1] and screen row
// i + 2.
TEST(ReportEndToEndTest, TheNorthlandExampleRowForRow) {
  const HeadlessRun run = runHeadless(std::string("xNorthland{Enter}") + kFigures + "{snap results}");
  const Snapshot results = run.snapshot("results");
  EXPECT_EQ(results.rows[0], padded(std::string(35, ' ') + "Northland"));
  for (size_t i = 0; i < northlandFigureLines().size(); ++i) {
    EXPECT_EQ(results.rows[i + 1], padded(northlandFigureLines()[i])) << "row " << i + 2;
    EXPECT_TRUE(showsText(results, static_cast<int>(i) + 2, 1, northlandFigureLines()[i], 15))
        << "row " << i + 2;
  }
  EXPECT_TRUE(isBlack(results, 18, 1, 80));
}

// The refused answer fits a signed 32-bit number by itself, but its net worth does not. The
// accepted 1,250 jets are worth 1,625, a factor of 1.3, and 1651910559 at that factor is about
// 2,147,483,727, above the limit of 2,147,483,647.
TEST(ReportEndToEndTest, AnOverflowingJetsAnswerIsAskedAgain) {
  const HeadlessRun run = runHeadless(
      "xNorthland{Enter}1000000{Enter}250{Enter}40025{Enter}1651910559{Enter}{snap refused}1250{Enter}"
      "{snap bases}300{Enter}2000{Enter}{snap results}");
  const Snapshot refused = run.snapshot("refused");
  EXPECT_TRUE(showsText(refused, 16, 36, "? 1651910559", 15));
  EXPECT_TRUE(showsText(refused, 18, 1, "Overflow", 15));
  EXPECT_TRUE(showsText(refused, 19, 1, "Redo from start", 15));
  EXPECT_TRUE(showsText(refused, 20, 1, "? ", 15));
  EXPECT_TRUE(showsText(refused, 15, 27, " Opponents Number Of Jets ", 15));
  EXPECT_TRUE(showsText(run.snapshot("bases"), 15, 23, " Opponents Number of Missile Bases ", 15));
  const Snapshot results = run.snapshot("results");
  EXPECT_EQ(results.rows[8], padded("Jets -      1,250"));
  EXPECT_EQ(results.rows[9], padded("Jets Net Worth -      1,625"));
}

// The name and four zeros lead up to the missile bases question. A negative answer is refused
// there, and a positive one smaller by two in magnitude passes.
TEST(ReportEndToEndTest, AnOverflowingMissileBasesAnswerIsAskedAgain) {
  const HeadlessRun run = runHeadless(
      "xN{Enter}0{Enter}0{Enter}0{Enter}0{Enter}-1263225641{Enter}{snap refused}1263225639{Enter}0{Enter}"
      "{snap results}");
  const Snapshot refused = run.snapshot("refused");
  EXPECT_TRUE(showsText(refused, 18, 1, "Overflow", 15));
  EXPECT_TRUE(showsText(refused, 19, 1, "Redo from start", 15));
  const Snapshot results = run.snapshot("results");
  // The number takes 13 characters, more than the 11 that follow the dash in "Networth -
  // 1,000,000". It is still shown whole, with a percent sign before it.
  EXPECT_EQ(results.rows[13], padded("Missile Base Net Worth -%2,147,483,647"));
}

TEST(ReportEndToEndTest, ANinetyCharacterNameShowsItsFirstEighty) {
  std::string name;
  for (int i = 0; i < 90; ++i) name += static_cast<char>('A' + i % 26);
  const HeadlessRun run = runHeadless("x" + name + "{Enter}" + kFigures + "{snap results}W{Enter}x");
  const Snapshot results = run.snapshot("results");
  EXPECT_EQ(results.rows[0], name.substr(0, 80));
  // The ten letters cut from the title must not run over into the second row.
  EXPECT_EQ(results.rows[1], padded("Networth -  1,000,000"));
  // On paper and in the file the whole name stands on its line (no blanks before a column below 1).
  const std::string saved = run.file("ABCDEFGH.ZAN");
  // The 90 letters and the CR LF make 92 bytes.
  EXPECT_EQ(saved.substr(0, 92), name + "\r\n");
}

// The report is saved twice: the x typed at the first wait becomes a menu answer that matches
// nothing, and the menu then takes a second W.
TEST(ReportEndToEndTest, SavingTheNorthlandExample) {
  const HeadlessRun run =
      runHeadless(std::string("xNorthland{Enter}") + kFigures +
                  "W{Enter}{snap saved}x{snap menu}{Enter}W{Enter}{Shift}{snap menu2}Q{Enter}");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.file("NORTHLAN.ZAN"), northlandReport());
  // The size stays that of one report after two saves, so the second replaces the first instead of
  // adding to it.
  EXPECT_EQ(run.file("NORTHLAN.ZAN").size(), 850u);
  const Snapshot saved = run.snapshot("saved");
  // The message keeps the name's letters as typed, while the file on disk is in capitals; both use
  // its first eight characters.
  EXPECT_TRUE(showsText(saved, 15, 27, "File Saved as - Northlan.ZAN", 15));
  EXPECT_TRUE(showsText(saved, 16, 27, " Press Any Key When Ready ", 15));
  EXPECT_EQ(saved.rows[0], std::string(80, ' '));
  // The key that ended the wait is the menu answer's first keystroke.
  const Snapshot menu = run.snapshot("menu");
  EXPECT_EQ(menu.text(28, 1, 3), "? x");
  EXPECT_TRUE(showsText(menu, 27, 9, " (P)rint a Copy to Printer       (W)rite to File       (Q)uit ", 9));
  EXPECT_EQ(menu.rows[0], std::string(80, ' '));
  // Shift alone ends the wait and leaves nothing behind.
  const Snapshot menu2 = run.snapshot("menu2");
  EXPECT_EQ(menu2.text(28, 1, 3), "?  ");
}

// The second Enter both ends the wait and answers the menu with nothing, so the menu asks again
// and the script can still quit.
TEST(ReportEndToEndTest, EnterEndingTheSaveWaitGivesTheEmptyAnswer) {
  const HeadlessRun run =
      runHeadless(std::string("xNorthland{Enter}") + kFigures + "w{Enter}{Enter}{snap menu}q{Enter}");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.snapshot("menu").text(28, 1, 3), "?  ");
}

TEST(ReportEndToEndTest, PrintingGivesTheSameLinesAsTheFile) {
  // One destination is a plain file name, the other a command marked by its leading bar. Both
  // names are relative and end up in the run's directory, where file() finds them.
  for (const std::string destination : {"printed.txt", "|cat >> piped.txt"}) {
    const HeadlessRun run =
        runHeadless(std::string("xNorthland{Enter}") + kFigures + "p{Enter}{snap menu}P{Enter}Q{Enter}",
                    {"ZAN_PRINTER=" + destination});
    EXPECT_EQ(run.status, 0) << destination << run.standardOutput;
    const std::string file = destination[0] == '|' ? "piped.txt" : "printed.txt";
    // Printing adds to what is there, unlike saving: p and P each leave one whole report.
    EXPECT_EQ(run.file(file), northlandReport() + northlandReport()) << destination;
    const Snapshot menu = run.snapshot("menu");
    EXPECT_EQ(menu.rows[0], std::string(80, ' '));
    EXPECT_TRUE(showsText(menu, 28, 18, " (N)ew File                    (D)os Shell ", 9));
    struct stat info {};
    EXPECT_NE(::stat((run.directory + "/PRN").c_str(), &info), 0) << "no file is made for the printer";
  }
}

}  // namespace
}  // namespace zan::testing
