// The file layers' own names for a replacement file that is not in place yet: never made from the
// report's name, and told apart from every other file, so what a killed save left can be removed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace zan::platform {

class TemporaryNames {
 public:
  /// A new name: ".zan-", eight random lower-case hexadecimal digits, ".tmp".
  std::string next();

  /// True for exactly the names `next` gives.
  static bool isOne(std::string_view name);

 private:
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace zan::platform
