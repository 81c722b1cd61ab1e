// The kitty graphics mode's full-screen change at each deflate level: the time KittyScreen takes to
// encode it and the bytes it writes, beside the highest level's in the same run. Prints
// tab-separated rows: name, median, unit, detail.
//
//   kitty_deflate_probe [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/line_drawing.h"
#include "platform/term/kitty_graphics.h"
#include "tests/support/fake_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using zan::platform::term::KittyScreen;

// A screen of text over a backdrop of lines, different for each seed: one screen replaced by the
// next changes every tile.
struct Screen {
  explicit Screen(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(0, zan::platform::kRasterWidth - 1);
    std::uniform_int_distribution<int> y(0, zan::platform::kRasterHeight - 1);
    for (int line = 0; line < 60; ++line) {
      display.setColor(line % 16);
      graphics.drawLine(static_cast<float>(x(random)), static_cast<float>(y(random)),
                        static_cast<float>(x(random)), static_cast<float>(y(random)));
    }
    for (int row = 1; row <= 29; row += 2) {
      display.setColor(static_cast<int>(seed + static_cast<unsigned>(row)) % 15 + 1);
      display.placeCursor(row, 1 + static_cast<int>(seed % 3));
      display.write("WHAT IS THE NET WORTH OF YOUR COUNTRY IN MILLIONS? 0123456789");
    }
  }
  zan::testing::FakeHost host;
  zan::console::Display display{host};
  zan::console::Graphics graphics{display};
};

struct Figures {
  double ms = 0;
  double bytes = 0;
};

// The median time and bytes of `runs` full-screen changes at `level`, alternating two screens.
Figures measure(int level, int runs, const Screen& first, const Screen& second) {
  KittyScreen kitty({10, 20}, 1000, {1, 0, 0}, level);
  (void)kitty.update(first.display.frame());
  std::vector<double> ms;
  std::vector<double> bytes;
  for (int run = 0; run < runs; ++run) {
    const Screen& next = run % 2 == 0 ? second : first;
    const auto start = Clock::now();
    const std::string sent = kitty.update(next.display.frame());
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    bytes.push_back(static_cast<double>(sent.size()));
  }
  std::sort(ms.begin(), ms.end());
  std::sort(bytes.begin(), bytes.end());
  return {ms[ms.size() / 2], bytes[bytes.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const Screen first(1);
  const Screen second(2);
  const Figures reference = measure(9, runs, first, second);
  for (const int level : {1, 3, 6, 9}) {
    const Figures figures = level == 9 ? reference : measure(level, runs, first, second);
    const char* chosen = level == zan::platform::term::kKittyDeflateLevel ? ", the level used" : "";
    std::printf(
        "kitty graphics, deflate level %d: a full-screen change\t%.2f\tms\tmedian of %d, %.2f of level 9's "
        "time%s\n",
        level, figures.ms, runs, figures.ms / reference.ms, chosen);
    std::printf(
        "kitty graphics, deflate level %d: bytes of a full-screen change\t%.0f\tbytes\t%.3f of level 9's\n",
        level, figures.bytes, figures.bytes / reference.bytes);
  }
  return 0;
}
