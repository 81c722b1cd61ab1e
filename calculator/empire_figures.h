// The record of one calculation: the empire's name, the six figures entered and the eighteen
// derived from them, with the steps that derive them.
#pragma once

#include <array>
#include <cstdint>
#include <source_location>
#include <string>

namespace zan::calculator {

/// The empire's name and its 24 figures; the entry screen fills it, the report reads it.
struct EmpireFigures {
  std::string empireName;
  int32_t netWorth = 0;
  int32_t regions = 0;
  int32_t realNetWorth = 0;
  int32_t soldiers = 0;
  int32_t commanders = 0;
  int32_t commandersNetWorth = 0;
  int32_t jets = 0;
  int32_t jetsNetWorth = 0;
  int32_t carriers = 0;
  int32_t carriersNetWorth = 0;
  int32_t missileBases = 0;
  int32_t missileBaseNetWorth = 0;
  int32_t tanks = 0;
  int32_t tankNetWorth = 0;
  int32_t soldiersNetWorth = 0;
  int32_t leftoverNetWorth = 0;
  int32_t missileBaseDefense = 0;
  int32_t soldiersDefense = 0;
  int32_t tanksDefense = 0;
  int32_t totalDefense = 0;
  int32_t maxTanksAvailable = 0;
  int32_t maxLeftoverDefensePoints = 0;
  int32_t maxTotalDefensePoints = 0;
  int32_t tanksNeeded = 0;
};

// Quirk: The multipliers are single-precision values
/// The jet multiplier: 1.3 as a single-precision value, widened (exactly 5452595 / 4194304).
inline constexpr double kJetMultiplier = 5452595.0 / 4194304.0;
/// The missile base multiplier: 1.7 as a single-precision value, widened (exactly 7130317 / 4194304).
inline constexpr double kMissileBaseMultiplier = 7130317.0 / 4194304.0;

/// Rounds `value` to the nearest figure, halves to the even neighbour; raises "Overflow" at `where`
/// when the rounded value lies outside the figure range.
int32_t toFigure(double value, std::source_location where = std::source_location::current());

/// realNetWorth = netWorth − 50 × regions, wrapping.
void deriveRealNetWorth(EmpireFigures& figures);
/// commanders = soldiers ÷ 50 rounded, then commandersNetWorth = 2 × commanders.
void deriveCommanders(EmpireFigures& figures);
/// jetsNetWorth = jets × the jet multiplier, carriers = jets ÷ 100, carriersNetWorth = 4 × carriers.
/// Raises "Overflow" when the jets' net worth does not fit a figure.
void deriveJetFigures(EmpireFigures& figures);
/// missileBaseNetWorth = missileBases × the missile base multiplier; raises "Overflow" when it does
/// not fit a figure.
void deriveMissileBaseNetWorth(EmpireFigures& figures);
/// tankNetWorth = 5 × tanks, wrapping.
void deriveTankNetWorth(EmpireFigures& figures);
/// The net worth left over, the defence values and the tanks needed, from the figures derived so far.
void deriveTotals(EmpireFigures& figures);
/// Sets a negative tanksNeeded to 0 in the record; the report calls it before its last line.
void clampTanksNeeded(EmpireFigures& figures);

/// True when the jets' net worth fits a figure, so the answer may be taken.
bool jetsNetWorthFits(int32_t jets);
/// True when the missile bases' net worth fits a figure, so the answer may be taken.
bool missileBaseNetWorthFits(int32_t missileBases);

/// One of the six figures the user enters: where the answer goes, the step that follows it (none
/// for the first), and the check an answer must pass to be taken (none: every figure is).
struct EnteredFigure {
  int32_t EmpireFigures::*field = nullptr;
  void (*derive)(EmpireFigures&) = nullptr;
  bool (*fits)(int32_t) = nullptr;
};

/// The six entered figures in the order they are asked for.
inline constexpr std::array<EnteredFigure, 6> kEnteredFigures = {{
    {&EmpireFigures::netWorth, nullptr, nullptr},
    {&EmpireFigures::regions, deriveRealNetWorth, nullptr},
    {&EmpireFigures::soldiers, deriveCommanders, nullptr},
    {&EmpireFigures::jets, deriveJetFigures, jetsNetWorthFits},
    {&EmpireFigures::missileBases, deriveMissileBaseNetWorth, missileBaseNetWorthFits},
    {&EmpireFigures::tanks, deriveTankNetWorth, nullptr},
}};

/// The whole calculation: for each entered figure in turn, `answer(index, figure)` gives the
/// answer, which is stored and followed by its step; then the totals.
template <typename Answer>
void calculate(EmpireFigures& figures, Answer&& answer) {
  for (size_t index = 0; index < kEnteredFigures.size(); ++index) {
    const EnteredFigure& figure = kEnteredFigures[index];
    figures.*figure.field = answer(index, figure);
    if (figure.derive != nullptr) figure.derive(figures);
  }
  deriveTotals(figures);
}

}  // namespace zan::calculator
