// Temporary names for replacement files.
#include "platform/temporary_names.h"

#include <algorithm>
#include <cstdio>

namespace zan::platform {

namespace {

constexpr std::string_view kPrefix = ".zan-";
constexpr size_t kDigits = 8;
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string TemporaryNames::next() {
  char name[24];
  // The longest result is 5 + 8 + 4 = 17 characters and the terminator, which fits in 24. The
  // generator gives 32-bit values, so zero-padding always makes exactly eight digits: 255 becomes
  // 000000ff.
  std::snprintf(name, sizeof name, "%s%08x%s", kPrefix.data(), static_cast<unsigned>(random_()),
                kSuffix.data());
  return name;
}

bool TemporaryNames::isOne(std::string_view name) {
  // Checking the total length first keeps the prefix and suffix from overlapping and leaves
  // exactly eight characters between them.
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix))
    return false;
  const std::string_view digits = name.substr(kPrefix.size(), kDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace zan::platform
