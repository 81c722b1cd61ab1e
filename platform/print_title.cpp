// The printed report's title from its first line.
#include "platform/print_title.h"

#include "platform/cp437.h"

namespace zan::platform {

std::string printTitle(std::string_view bytes) {
  std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
  const auto first = line.find_first_not_of(" \t");
  line = first == std::string_view::npos ? std::string_view()
                                         : line.substr(first, line.find_last_not_of(" \t") - first + 1);
  return "ZAN report: " + cp437AsUtf8(line);
}

}  // namespace zan::platform
