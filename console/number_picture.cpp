// The picture "###,###,###": grouped digits, right-aligned in 11 characters, "%" when too wide.
#include "console/number_picture.h"

#include <cstddef>

namespace zan::console {

namespace {

constexpr size_t kFieldWidth = 11;

}  // namespace

std::string formatFigure(int32_t figure) {
  // The magnitude as unsigned, so that −2,147,483,648 keeps all its digits.
  uint32_t magnitude = figure < 0 ? 0u - static_cast<uint32_t>(figure) : static_cast<uint32_t>(figure);
  std::string reversed;
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) reversed += ',';
    reversed += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  if (figure < 0) reversed += '-';
  std::string text(reversed.rbegin(), reversed.rend());
  // Quirk: The "%" mark
  if (text.size() > kFieldWidth) return "%" + text;
  return std::string(kFieldWidth - text.size(), ' ') + text;
}

}  // namespace zan::console
