// The calculation: the Northland example and a second one, halves to even, the single-precision multipliers,
// wrapping, the overflow limits and the fits checks that keep such answers out.
#include "calculator/empire_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "console/run_time_error.h"
#include "tests/support/northland_figures.h"
#include "tests/support/raised.h"

namespace zan::calculator {
namespace {

// These tests feed six typed answers through the calculation and compare the derived figures with
// worked values. The two calculate helpers hand the answers over through a callback, and the
// results are then checked as a whole record or one at a time through a member pointer. The later
// tests leave out the entry sequence and call the rounding, the derive functions and the fits
// checks directly. The same limit counts appear in several tests, so a change of multiplier or
// rounding must move them together.
struct Answers {
  int32_t netWorth = 0;
  int32_t regions = 0;
  int32_t soldiers = 0;
  int32_t jets = 0;
  int32_t missileBases = 0;
  int32_t tanks = 0;
};

// The Northland example's six answers.
constexpr Answers kNorthlandAnswers{1'000'000, 250, 40'025, 1'250, 300, 2'000};

// One pass of the entry sequence into `figures`, each answer taken for the figure of its name.
void calculate(EmpireFigures& figures, const Answers& answers) {
  // The answers are put into a second record so that the callback can find each one through the
  // member pointer it is handed. The test therefore doesn't depend on the order in which the
  // questions come.
  EmpireFigures entered;
  entered.netWorth = answers.netWorth;
  entered.regions = answers.regions;
  entered.soldiers = answers.soldiers;
  entered.jets = answers.jets;
  entered.missileBases = answers.missileBases;
  entered.tanks = answers.tanks;
  // The qualifier selects the function of the enclosing namespace, not the helpers here that share
  // its name.
  calculator::calculate(figures, [&](size_t, const EnteredFigure& figure) { return entered.*figure.field; });
}

// Starts from a fresh record, so nothing from an earlier pass can hide in the result. A test that
// wants to reuse a record calls the other overload.
EmpireFigures calculate(const Answers& answers) {
  EmpireFigures figures;
  calculate(figures, answers);
  return figures;
}

// Compares figure by figure so that a failure names the one that differs. A figure added to the
// record goes unchecked until it gets a line here. The empire name is left out because the helpers
// above never set one.
void expectSameFigures(const EmpireFigures& actual, const EmpireFigures& expected) {
  EXPECT_EQ(actual.netWorth, expected.netWorth);
  EXPECT_EQ(actual.regions, expected.regions);
  EXPECT_EQ(actual.realNetWorth, expected.realNetWorth);
  EXPECT_EQ(actual.soldiers, expected.soldiers);
  EXPECT_EQ(actual.commanders, expected.commanders);
  EXPECT_EQ(actual.commandersNetWorth, expected.commandersNetWorth);
  EXPECT_EQ(actual.jets, expected.jets);
  EXPECT_EQ(actual.jetsNetWorth, expected.jetsNetWorth);
  EXPECT_EQ(actual.carriers, expected.carriers);
  EXPECT_EQ(actual.carriersNetWorth, expected.carriersNetWorth);
  EXPECT_EQ(actual.missileBases, expected.missileBases);
  EXPECT_EQ(actual.missileBaseNetWorth, expected.missileBaseNetWorth);
  EXPECT_EQ(actual.tanks, expected.tanks);
  EXPECT_EQ(actual.tankNetWorth, expected.tankNetWorth);
  EXPECT_EQ(actual.soldiersNetWorth, expected.soldiersNetWorth);
  EXPECT_EQ(actual.leftoverNetWorth, expected.leftoverNetWorth);
  EXPECT_EQ(actual.missileBaseDefense, expected.missileBaseDefense);
  EXPECT_EQ(actual.soldiersDefense, expected.soldiersDefense);
  EXPECT_EQ(actual.tanksDefense, expected.tanksDefense);
  EXPECT_EQ(actual.totalDefense, expected.totalDefense);
  EXPECT_EQ(actual.maxTanksAvailable, expected.maxTanksAvailable);
  EXPECT_EQ(actual.maxLeftoverDefensePoints, expected.maxLeftoverDefensePoints);
  EXPECT_EQ(actual.maxTotalDefensePoints, expected.maxTotalDefensePoints);
  EXPECT_EQ(actual.tanksNeeded, expected.tanksNeeded);
}

// Each region takes 50 off the net worth: 1,000 - 100 * 50 = -4,000. With no units to subtract,
// that is also the leftover. Divided by 5 it gives -800 tanks, at 4 points each -3,200 points, and
// divided by 4 again -800 tanks needed.
EmpireFigures secondExample() {
  EmpireFigures f;
  f.netWorth = 1'000;
  f.regions = 100;
  f.realNetWorth = -4'000;
  f.leftoverNetWorth = -4'000;
  f.maxTanksAvailable = -800;
  f.maxLeftoverDefensePoints = -3'200;
  f.maxTotalDefensePoints = -3'200;
  f.tanksNeeded = -800;
  return f;
}

// The leftover is 935,340, which buys 187,068 tanks worth 748,272 points. Adding the 48,625 points
// already held gives 796,897, and a quarter of that, 199,224.25, rounds to 199,224 tanks needed.
TEST(EmpireFiguresTest, TheNorthlandExample) {
  expectSameFigures(calculate(kNorthlandAnswers), testing::northlandFigures());
}

// The calculation itself must leave tanksNeeded at -800. The second comparison shows that the
// clamp touches that figure alone: maxTanksAvailable, for one, stays at -800.
TEST(EmpireFiguresTest, SecondWorkedExampleIsClampedOnlyAtReportTime) {
  EmpireFigures figures = calculate({1'000, 100, 0, 0, 0, 0});
  expectSameFigures(figures, secondExample());
  clampTanksNeeded(figures);
  EmpireFigures clamped = secondExample();
  clamped.tanksNeeded = 0;
  expectSameFigures(figures, clamped);
}

TEST(EmpireFiguresTest, AllZeroAnswersGiveZeroEverywhere) {
  EmpireFigures figures = calculate({});
  clampTanksNeeded(figures);
  expectSameFigures(figures, EmpireFigures{});
}

// The second set of answers has no units, so a figure that was added to or skipped instead of
// assigned would still show its Northland value.
TEST(EmpireFiguresTest, ANewPassOverwritesEveryFigureOfTheLastOne) {
  EmpireFigures figures = calculate(kNorthlandAnswers);
  clampTanksNeeded(figures);
  calculate(figures, {1'000, 100, 0, 0, 0, 0});
  expectSameFigures(figures, secondExample());
}

// Zero and one sit on either side of the boundary, and the lowest 32-bit value shows that the
// clamp holds over the whole negative range.
TEST(EmpireFiguresTest, ClampKeepsPositiveAndSetsNegativeToZero) {
  struct Case {
    int32_t before;
    int32_t after;
  };
  for (const Case c : {Case{5, 5}, Case{1, 1}, Case{0, 0}, Case{-1, 0}, Case{-800, 0},
                       Case{std::numeric_limits<int32_t>::min(), 0}}) {
    EmpireFigures figures;
    figures.tanksNeeded = c.before;
    clampTanksNeeded(figures);
    EXPECT_EQ(figures.tanksNeeded, c.after) << "before " << c.before;
  }
}

// A row sets only the answers it names and leaves the others at zero, so the chosen figure depends
// on few inputs. Integer sums and products wrap modulo 2^32: 500,000,000 tanks at 5 each make
// 2,500,000,000, which becomes -1,794,967,296. The multiplied jets and missile bases don't wrap;
// their rows stop at the last counts that fit.
TEST(EmpireFiguresTest, AnswersToFigures) {
  struct Case {
    const char* what;
    Answers answers;
    int32_t EmpireFigures::*field;
    int32_t expected;
  };
  // Commanders are a fiftieth of the soldiers and carriers a hundredth of the jets, with halves
  // going to the even neighbour: 125 soldiers give 2.5 and so 2, while 175 give 3.5 and so 4. Net
  // worth is taken from the rounded count, so 250 jets have 2 carriers worth 8, not 2.5 worth 10.
  // The lowest 32-bit value is written as a subtraction because 2,147,483,648 is too large for an
  // int literal.
  const Case cases[] = {
      {"125 soldiers, a half", {.soldiers = 125}, &EmpireFigures::commanders, 2},
      {"175 soldiers, a half", {.soldiers = 175}, &EmpireFigures::commanders, 4},
      {"25 soldiers, a half", {.soldiers = 25}, &EmpireFigures::commanders, 0},
      {"-125 soldiers, a half", {.soldiers = -125}, &EmpireFigures::commanders, -2},
      {"-125 soldiers' commanders' net worth", {.soldiers = -125}, &EmpireFigures::commandersNetWorth, -4},
      {"150 jets, a half", {.jets = 150}, &EmpireFigures::carriers, 2},
      {"250 jets, a half", {.jets = 250}, &EmpireFigures::carriers, 2},
      {"50 jets, a half", {.jets = 50}, &EmpireFigures::carriers, 0},
      {"250 jets' carriers' net worth", {.jets = 250}, &EmpireFigures::carriersNetWorth, 8},
      {"total defence points 6", {.netWorth = 6, .soldiers = 6}, &EmpireFigures::tanksNeeded, 2},
      {"total defence points 10", {.netWorth = 10, .soldiers = 10}, &EmpireFigures::tanksNeeded, 2},
      {"total defence points 14", {.netWorth = 14, .soldiers = 14}, &EmpireFigures::tanksNeeded, 4},
      {"leftover 12.6 tanks", {.netWorth = 63}, &EmpireFigures::maxTanksAvailable, 13},
      {"jets' half 2,726,297.5", {.jets = 2'097'152}, &EmpireFigures::jetsNetWorth, 2'726'298},
      {"jets' half 8,178,892.5", {.jets = 6'291'456}, &EmpireFigures::jetsNetWorth, 8'178'892},
      {"missile bases' half 3,565,158.5",
       {.missileBases = 2'097'152},
       &EmpireFigures::missileBaseNetWorth,
       3'565'158},
      {"jet multiplier is not 1.3", {.jets = 100'000'000}, &EmpireFigures::jetsNetWorth, 129'999'995},
      {"missile base multiplier is not 1.7",
       {.missileBases = 100'000'000},
       &EmpireFigures::missileBaseNetWorth,
       170'000'005},
      {"most jets that fit", {.jets = 1'651'910'558}, &EmpireFigures::jetsNetWorth, 2'147'483'647},
      {"fewest jets that fit", {.jets = -1'651'910'559}, &EmpireFigures::jetsNetWorth, -2'147'483'647 - 1},
      {"most missile bases that fit",
       {.missileBases = 1'263'225'639},
       &EmpireFigures::missileBaseNetWorth,
       2'147'483'647},
      {"fewest missile bases that fit",
       {.missileBases = -1'263'225'640},
       &EmpireFigures::missileBaseNetWorth,
       -2'147'483'647 - 1},
      {"regions' net worth wraps",
       {.netWorth = 1'000'000, .regions = 50'000'000},
       &EmpireFigures::realNetWorth,
       1'795'967'296},
      {"tanks' net worth wraps", {.tanks = 500'000'000}, &EmpireFigures::tankNetWorth, -1'794'967'296},
      {"tanks' defence wraps", {.tanks = 1'073'741'824}, &EmpireFigures::tanksDefense, 0},
      {"missile bases' defence wraps",
       {.missileBases = 1'200'000'000},
       &EmpireFigures::missileBaseDefense,
       -1'894'967'296},
      {"leftover wraps",
       {.netWorth = -2'147'483'647 - 1, .soldiers = 1},
       &EmpireFigures::leftoverNetWorth,
       2'147'483'647},
      {"total defence wraps",
       {.soldiers = 2'147'483'647, .tanks = 1},
       &EmpireFigures::totalDefense,
       -2'147'483'645},
      {"negative answers are calculated", {.tanks = -3}, &EmpireFigures::tankNetWorth, -15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calculate(c.answers).*c.field, c.expected) << c.what;
  }
}

// Soldiers also change the commanders, and jets the carriers, but the net worth of those two isn't
// taken off the leftover. With 40,075 soldiers there are 802 commanders instead of 800, worth 4
// more, and the leftover still moves only by the 50 extra soldiers. Counting the commanders in
// would break the equality here.
TEST(EmpireFiguresTest, SoldiersAndJetsChangeTheLeftoverOnlyByTheirOwnNetWorth) {
  const Answers base = kNorthlandAnswers;
  const EmpireFigures before = calculate(base);
  for (const int32_t soldiers : {40'000, 40'049, 40'075, -7}) {
    Answers changed = base;
    changed.soldiers = soldiers;
    const EmpireFigures after = calculate(changed);
    EXPECT_EQ(before.leftoverNetWorth - after.leftoverNetWorth,
              after.soldiersNetWorth - before.soldiersNetWorth)
        << soldiers << " soldiers";
  }
  for (const int32_t jets : {1'249, 1'251, 1'350, 6'291'456}) {
    Answers changed = base;
    changed.jets = jets;
    const EmpireFigures after = calculate(changed);
    EXPECT_EQ(before.leftoverNetWorth - after.leftoverNetWorth, after.jetsNetWorth - before.jetsNetWorth)
        << jets << " jets";
  }
}

// Whether an action ended the program with the run-time error Overflow.
::testing::AssertionResult isOverflow(const std::optional<console::ProgramEnd>& end) {
  // An empty optional means the action returned normally. Each failure carries its own text, so
  // EXPECT_TRUE can tell a missing error from a wrong one.
  if (!end) return ::testing::AssertionFailure() << "nothing was raised";
  if (end->reason != console::ProgramEnd::Reason::RunTimeError ||
      end->errorCode != console::error::kOverflow) {
    return ::testing::AssertionFailure()
           << "ended with reason " << static_cast<int>(end->reason) << ", code " << end->errorCode;
  }
  return ::testing::AssertionSuccess();
}

// Rounding comes before the range test. 2,147,483,647.4 is above the largest figure yet rounds
// into range, and -2,147,483,648.5 goes to the even -2,147,483,648, which still fits.
TEST(EmpireFiguresTest, ToFigureRoundsHalvesToEven) {
  struct Case {
    double value;
    int32_t expected;
  };
  // The two values next to 2.5 are its nearest doubles on either side, so only an exact half may
  // be treated as a tie.
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {-0.5, 0},
      {1.5, 2},
      {2.4999999999999996, 2},
      {2.5000000000000004, 3},
      {-7.75, -8},
      {2'147'483'646.5, 2'147'483'646},
      {2'147'483'647.4, 2'147'483'647},
      {-2'147'483'648.5, -2'147'483'647 - 1},
  };
  for (const Case c : cases) {
    EXPECT_EQ(toFigure(c.value), c.expected) << c.value;
  }
}

// The two ends differ because of the even rule: 2,147,483,647.5 rounds up to 2,147,483,648 and is
// out, while the lower end tolerates a half and first fails beyond it. NaN compares false with
// everything, so a range test that only asks whether the value is too low or too high would let it
// through.
TEST(EmpireFiguresTest, ToFigureRaisesOverflowOutsideTheRange) {
  for (const double value :
       {2'147'483'647.5, 2'147'483'648.0, -2'147'483'648.6, -2'147'483'649.0, 1e300,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(isOverflow(testing::raised([&] { toFigure(value); }))) << value;
  }
}

// The first count in each direction that no longer fits must raise instead of wrapping.
// 1,651,910,559 jets come to about 2,147,483,647.93, which rounds to one more than a figure can
// hold. The derive functions are called directly, with only the count they read set.
TEST(EmpireFiguresTest, JetsAndMissileBasesBeyondTheLimitsRaiseOverflow) {
  for (const int32_t jets : {1'651'910'559, -1'651'910'560, std::numeric_limits<int32_t>::max(),
                             std::numeric_limits<int32_t>::min()}) {
    EmpireFigures figures;
    figures.jets = jets;
    EXPECT_TRUE(isOverflow(testing::raised([&] { deriveJetFigures(figures); }))) << jets;
  }
  for (const int32_t missileBases : {1'263'225'640, -1'263'225'641}) {
    EmpireFigures figures;
    figures.missileBases = missileBases;
    EXPECT_TRUE(isOverflow(testing::raised([&] { deriveMissileBaseNetWorth(figures); }))) << missileBases;
  }
}

// The fits checks must draw the line exactly where the derive functions start to raise; otherwise
// an answer could pass the check and still end the program. The negative limit lies one count
// further out because the 32-bit range reaches one further below zero.
TEST(EmpireFiguresTest, FitsChecksAtTheLimits) {
  struct Case {
    int32_t count;
    bool fits;
  };
  const Case jets[] = {{0, true},
                       {1'651'910'558, true},
                       {1'651'910'559, false},
                       {-1'651'910'559, true},
                       {-1'651'910'560, false},
                       {std::numeric_limits<int32_t>::max(), false},
                       {std::numeric_limits<int32_t>::min(), false}};
  for (const Case c : jets) EXPECT_EQ(jetsNetWorthFits(c.count), c.fits) << c.count << " jets";
  const Case missileBases[] = {{0, true},
                               {1'263'225'639, true},
                               {1'263'225'640, false},
                               {-1'263'225'640, true},
                               {-1'263'225'641, false},
                               {std::numeric_limits<int32_t>::max(), false},
                               {std::numeric_limits<int32_t>::min(), false}};
  for (const Case c : missileBases) {
    EXPECT_EQ(missileBaseNetWorthFits(c.count), c.fits) << c.count << " missile bases";
  }
}

// Exact comparison is intended. The multipliers are slightly off 1.3 and 1.7, enough for
// 100,000,000 jets to come to 129,999,995 rather than 130,000,000, so writing them as double
// literals would change results.
TEST(EmpireFiguresTest, MultipliersAreTheWidenedSinglePrecisionValues) {
  EXPECT_EQ(kJetMultiplier, static_cast<double>(1.3f));
  EXPECT_EQ(kMissileBaseMultiplier, static_cast<double>(1.7f));
  // 4,194,304 is 2^22, so these products are exact and pin down every bit of the two values.
  EXPECT_EQ(kJetMultiplier * 4194304.0, 5452595.0);
  EXPECT_EQ(kMissileBaseMultiplier * 4194304.0, 7130317.0);
}

}  // namespace
}  // namespace zan::calculator
