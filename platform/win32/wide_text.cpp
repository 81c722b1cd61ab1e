// UTF-8 and UTF-16 through the system's own conversions.
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

namespace zan::platform::win32 {

std::optional<std::wstring> wideFromUtf8(std::string_view text) {
  // The system call fails on a length of 0, which would make valid empty text look like invalid
  // UTF-8.
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  // Without a buffer the call only measures: the two bytes of "é" need 1 unit. The explicit length
  // means no terminator is counted, and the flag makes malformed bytes fail.
  const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), needed) != needed)
    return std::nullopt;
  return wide;
}

std::string utf8FromWide(std::wstring_view text) {
  // Text that is too long also gives an empty string, so callers cannot tell the two apart.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string utf8(static_cast<size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

}  // namespace zan::platform::win32
