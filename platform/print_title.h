// The title a printed report goes under, wherever it is printed: the spooler's job, the page's
// print view.
#pragma once

#include <string>
#include <string_view>

namespace zan::platform {

/// "ZAN report: " and the first line of the printed bytes (up to the first carriage return or line
/// feed) without its blanks and tabs at either end, as UTF-8. For a report that is the title
/// line, and so the empire's name: "ZAN report: Northland".
std::string printTitle(std::string_view bytes);

}  // namespace zan::platform
