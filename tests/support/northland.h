// The Northland example every report test shares: the empire "Northland" and its figures after a
// whole calculation, and the 26 lines of its report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zan::testing {

/// Lines 2 to 26 of the Northland report ("" for the empty line 18).
inline const std::vector<std::string>& northlandFigureLines() {
  static const std::vector<std::string> lines = {
      "Networth -  1,000,000",
      "Real Net Worth -    987,500",
      "Regions -        250",
      "Soldiers -     40,025",
      "Soldiers Net Worth -     40,025",
      "Commanders -        800",
      "Commanders Net Worth -      1,600",
      "Jets -      1,250",
      "Jets Net Worth -      1,625",
      "Carriers -         12",
      "Carriers Net Worth -         48",
      "Missile Bases -        300",
      "Missile Base Net Worth -        510",
      "Tanks -      2,000",
      "Tank Net Worth -     10,000",
      "After Computations, Leftover Net Worth -    935,340",
      "",
      "Missile Base Defense Value -        600",
      "Soldiers Defense Value -     40,025",
      "Tanks Defense Value -      8,000",
      "Total Defense Value -     48,625",
      "Maximum Number of Tanks Available -    187,068",
      "Maximum Left Over Defensive Points -    748,272",
      "Maximum Total Defense Points -    796,897",
      "Number Of Tanks Needed For 100% Success -    199,224",
  };
  return lines;
}

/// The report as the printer and the file get it: the title after `titleBlanks` blanks, then the
/// figure lines, each line ended by the bytes 13 and 10 (850 bytes for the defaults).
inline std::string northlandReport(std::string_view title = "Northland", int titleBlanks = 36) {
  std::string report = std::string(static_cast<size_t>(titleBlanks), ' ') + std::string(title) + "\r\n";
  for (const auto& line : northlandFigureLines()) report += line + "\r\n";
  return report;
}

/// The key script that types the Northland example's seven answers, each ended by Enter.
inline constexpr std::string_view kNorthlandAnswers =
    "Northland{Enter}1000000{Enter}250{Enter}40025{Enter}1250{Enter}300{Enter}2000{Enter}";

/// The Northland example's six figures as typed after the empire's name.
inline constexpr std::string_view kNorthlandFigureAnswers = kNorthlandAnswers.substr(16);

}  // namespace zan::testing
