// zan.exe: the calculator in a window of its own on Windows.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "calculator/program.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_layer.h"
#include "platform/win32/win32_host.h"

namespace {

// The two-digit limit in scaleNamed rests on this value: a bound of 100 or more would need that
// length check widened too.
constexpr int kLargestScale = 16;

constexpr const char* kUsage =
    "Usage: zan [OPTION]...\n"
    "The ZAN tank calculator, in a window.\n"
    "\n"
    "  -f, --fullscreen    start in full screen (Alt+Enter switches back and forth)\n"
    "  -s, --scale=N       open the window at N times 640 x 480 (default: the\n"
    "                      largest that fits)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n";

// A message in a box: a program without a console has nowhere else to say it.
int tell(const std::string& text, UINT icon, int status) {
  // Text that cannot be converted to UTF-16 still gets a box, reading just "zan", so the icon and
  // the exit status are not lost.
  const auto wide = zan::platform::win32::wideFromUtf8(text).value_or(L"zan");
  MessageBoxW(nullptr, wide.c_str(), L"ZAN Tank Calculator", MB_OK | icon);
  // The status is handed back untouched, so main can show a message and leave in one return
  // statement.
  return status;
}

// Takes digits only, so "3" gives 3 and "08" gives 8, while "+4", "4x", "0" and "17" give nothing.
std::optional<int> scaleNamed(std::string_view value) {
  // At most two digits means the sum below never passes 99, so it cannot overflow however long the
  // argument is.
  if (value.empty() || value.size() > 2) return std::nullopt;
  int scale = 0;
  for (const char digit : value) {
    if (digit < '0' || digit > '9') return std::nullopt;
    scale = scale * 10 + (digit - '0');
  }
  if (scale < 1 || scale > kLargestScale) return std::nullopt;
  return scale;
}

}  // namespace

int main(int argc, char** argv) {
  zan::platform::win32::WindowOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::optional<std::string_view> scale;
    if (argument == "-f" || argument == "--fullscreen") {
      options.fullScreen = true;
    } else if ((argument == "-s" || argument == "--scale") && i + 1 < argc) {
      // Steps past the value so the loop does not read it as an option. A "-s" that comes last
      // fails the i + 1 test and ends as an unexpected argument.
      scale = argv[++i];
    } else if (argument.starts_with("--scale=")) {
      // A bare "--scale=" leaves an empty view here, which scaleNamed refuses.
      scale = argument.substr(std::strlen("--scale="));
    } else if (argument == "-h" || argument == "--help") {
      return tell(kUsage, MB_ICONINFORMATION, 0);
    } else if (argument == "-V" || argument == "--version") {
      return tell("zan " ZAN_VERSION, MB_ICONINFORMATION, 0);
    } else {
      return tell("zan: unexpected argument '" + std::string(argument) + "'\n\n" + kUsage, MB_ICONERROR, 2);
    }
    // Both spellings meet here, and a later scale replaces an earlier one.
    if (scale) {
      const auto factor = scaleNamed(*scale);
      if (!factor) {
        return tell("zan: invalid scale '" + std::string(*scale) + "' (a whole number from 1 to " +
                        std::to_string(kLargestScale) + ")",
                    MB_ICONERROR, 2);
      }
      options.scale = *factor;
    }
  }
  // Only a window that cannot be opened is caught. The host has gone by the time the handler runs,
  // so the message box stands alone.
  try {
    zan::platform::win32::Win32Host host(options);
    zan::platform::win32::Win32FileLayer files;
    return zan::calculator::runCalculator(host, files);
  } catch (const zan::platform::win32::WindowUnavailable& failure) {
    return tell(std::string("zan: cannot open the window (") + failure.what() + ")", MB_ICONERROR, 1);
  }
}
