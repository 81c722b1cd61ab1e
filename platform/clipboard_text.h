// The screen's text to and from the desktop's clipboard: pasted text as the keystrokes that type
// it, and the text grid as text to copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace zan::platform {

/// The most characters of one paste that are typed; the rest is ignored. A clipboard can hold
/// megabytes, and every keystroke waits in memory until the program takes it.
inline constexpr size_t kPasteLimit = 4096;

/// The keystrokes that type `utf8` pasted: each character with a code page 437 code as that code,
/// a line end (CR, LF or CR LF) as Enter and a tab as Tab; other characters and malformed bytes
/// are dropped, as the keyboard drops them. Only the first kPasteLimit characters (a malformed
/// byte counts as one) are read.
std::vector<Keystroke> pastedKeystrokes(std::string_view utf8);

/// The text grid as 30 lines of 80 characters in UTF-8, each ended by a line feed.
std::string textGridUtf8(const Frame& frame);

/// The text grid as text to copy: each row in UTF-8 without its trailing blanks, the rows joined
/// by line feeds, the empty rows at the end left out (so a blank screen is the empty text).
std::string screenTextToCopy(const Frame& frame);

}  // namespace zan::platform
