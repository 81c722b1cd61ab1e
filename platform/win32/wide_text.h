// Text between the program's UTF-8 and the UTF-16 of the Windows API.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zan::platform::win32 {

/// UTF-8 as UTF-16; nothing when `text` is not valid UTF-8 (or is too long for the system).
std::optional<std::wstring> wideFromUtf8(std::string_view text);

/// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

}  // namespace zan::platform::win32
