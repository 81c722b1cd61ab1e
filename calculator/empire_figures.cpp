// The calculation steps: integer steps wrap modulo 2^32, real steps round halves to even.
#include "calculator/empire_figures.h"

#include <cmath>
#include <cstdint>

#include "console/run_time_error.h"

namespace zan::calculator {

namespace {

// Turns the entered figures into the derived ones, each step reading and writing the shared
// record. Calculate() runs a figure's step right after storing its answer and deriveTotals last,
// since the totals read what the earlier steps left. Whole-number steps wrap silently, while steps
// with a fraction go through toFigure, which raises an error when the result is out of range.
constexpr double kLowestFigure = -2147483648.0;
constexpr double kHighestFigure = 2147483647.0;

// Quirk: Integer figures wrap
int32_t wrapAdd(int32_t a, int32_t b) {
  // Unsigned arithmetic is used because signed overflow is undefined: 2147483647 + 1 becomes
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t wrapMultiply(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Quirk: Halves go to the even neighbour
// Nearest integer, halves to the even neighbour, whatever the floating-point environment says.
double roundHalfEven(double value) {
  // Floor keeps the fraction in 0 to 1 for negatives too: -2.5 gives below -3 and fraction 0.5,
  // and as -3 is odd the result is -2.
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

bool fitsFigure(double rounded) {
  return rounded >= kLowestFigure && rounded <= kHighestFigure;
}

}  // namespace

int32_t toFigure(double value, std::source_location where) {
  const double rounded = roundHalfEven(value);
  // The check follows the rounding, as 2147483647.5 rounds to 2147483648 and no longer fits;
  // casting that would be undefined.
  if (!fitsFigure(rounded)) console::raiseRunTimeError(console::error::kOverflow, where);
  return static_cast<int32_t>(rounded);
}

bool jetsNetWorthFits(int32_t jets) {
  // Uses the same product and rounding as deriveJetFigures, so an answer accepted here cannot
  // overflow there. The two must change together.
  return fitsFigure(roundHalfEven(jets * kJetMultiplier));
}

bool missileBaseNetWorthFits(int32_t missileBases) {
  return fitsFigure(roundHalfEven(missileBases * kMissileBaseMultiplier));
}

void deriveRealNetWorth(EmpireFigures& figures) {
  figures.realNetWorth = wrapSubtract(figures.netWorth, wrapMultiply(50, figures.regions));
}

void deriveCommanders(EmpireFigures& figures) {
  // 125 soldiers give 2.5, which rounds to 2 commanders worth 4.
  figures.commanders = toFigure(figures.soldiers / 50.0);
  figures.commandersNetWorth = wrapMultiply(figures.commanders, 2);
}

void deriveJetFigures(EmpireFigures& figures) {
  figures.jetsNetWorth = toFigure(figures.jets * kJetMultiplier);
  figures.carriers = toFigure(figures.jets / 100.0);
  figures.carriersNetWorth = wrapMultiply(figures.carriers, 4);
}

void deriveMissileBaseNetWorth(EmpireFigures& figures) {
  figures.missileBaseNetWorth = toFigure(figures.missileBases * kMissileBaseMultiplier);
}

void deriveTankNetWorth(EmpireFigures& figures) {
  figures.tankNetWorth = wrapMultiply(figures.tanks, 5);
}

void deriveTotals(EmpireFigures& figures) {
  figures.soldiersNetWorth = figures.soldiers;
  // Quirk: Commanders' and carriers' net worth
  // Neither is taken from the leftover: both are reported and nothing more.
  int32_t leftover = wrapSubtract(figures.realNetWorth, figures.tankNetWorth);
  leftover = wrapSubtract(leftover, figures.missileBaseNetWorth);
  leftover = wrapSubtract(leftover, figures.jetsNetWorth);
  figures.leftoverNetWorth = wrapSubtract(leftover, figures.soldiersNetWorth);
  figures.missileBaseDefense = wrapMultiply(figures.missileBases, 2);
  figures.soldiersDefense = figures.soldiers;
  figures.tanksDefense = wrapMultiply(figures.tanks, 4);
  figures.totalDefense =
      wrapAdd(wrapAdd(figures.soldiersDefense, figures.missileBaseDefense), figures.tanksDefense);
  // With a leftover of 13, 2.6 rounds to 3 tanks and 12 points; a total defence of 10 makes 22,
  // and 22 / 4 = 5.5 gives 6 tanks needed. A negative leftover carries through as negative tanks
  // and points.
  figures.maxTanksAvailable = toFigure(figures.leftoverNetWorth / 5.0);
  figures.maxLeftoverDefensePoints = wrapMultiply(figures.maxTanksAvailable, 4);
  figures.maxTotalDefensePoints = wrapAdd(figures.totalDefense, figures.maxLeftoverDefensePoints);
  figures.tanksNeeded = toFigure(figures.maxTotalDefensePoints / 4.0);
}

void clampTanksNeeded(EmpireFigures& figures) {
  // Changes this one field only; the maximums it came from may stay negative.
  if (figures.tanksNeeded <= 0) figures.tanksNeeded = 0;
}

}  // namespace zan::calculator
