// The Northland example's record: every figure after a whole calculation of "Northland".
#pragma once

#include "calculator/empire_figures.h"

namespace zan::testing {

/// The six answers and the eighteen figures derived from them, under the name "Northland".
inline calculator::EmpireFigures northlandFigures() {
  calculator::EmpireFigures f;
  f.empireName = "Northland";
  f.netWorth = 1'000'000;
  f.regions = 250;
  f.realNetWorth = 987'500;
  f.soldiers = 40'025;
  f.commanders = 800;
  f.commandersNetWorth = 1'600;
  f.jets = 1'250;
  f.jetsNetWorth = 1'625;
  f.carriers = 12;
  f.carriersNetWorth = 48;
  f.missileBases = 300;
  f.missileBaseNetWorth = 510;
  f.tanks = 2'000;
  f.tankNetWorth = 10'000;
  f.soldiersNetWorth = 40'025;
  f.leftoverNetWorth = 935'340;
  f.missileBaseDefense = 600;
  f.soldiersDefense = 40'025;
  f.tanksDefense = 8'000;
  f.totalDefense = 48'625;
  f.maxTanksAvailable = 187'068;
  f.maxLeftoverDefensePoints = 748'272;
  f.maxTotalDefensePoints = 796'897;
  f.tanksNeeded = 199'224;
  return f;
}

}  // namespace zan::testing
