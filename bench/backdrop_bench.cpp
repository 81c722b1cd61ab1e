// Times one backdrop (clearing the raster and drawing 100 lines) next to a plain clearing of the
// raster; each is the median of many runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "calculator/backdrop.h"
#include "console/display.h"
#include "console/line_drawing.h"
#include "console/random_generator.h"
#include "platform/host.h"

namespace {

class QuietHost : public zan::platform::Host {
 public:
  void present(const zan::platform::Frame&, int, int) override {}
  std::optional<zan::platform::KeyEvent> nextKeyEvent(bool) override { return std::nullopt; }
  void beep() override {}
  void writeStandardOutput(std::string_view) override {}
  bool consoleIsInteractive() const override { return false; }
  bool windowIsConsole() const override { return false; }
};

double medianMicroseconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[static_cast<size_t>(runs / 2)];
}

}  // namespace

int main() {
  constexpr int kRuns = 2001;
  QuietHost host;
  zan::console::Display display(host);
  zan::console::Graphics graphics(display);

  const double clearUs = medianMicroseconds(kRuns, [&] { display.clearScreen(); });
  const double backdropUs = medianMicroseconds(kRuns, [&] {
    // The first backdrop of a run every time, so that each run does the same work.
    zan::console::RandomGenerator generator;
    zan::calculator::drawBackdrop(display, graphics, generator);
  });
  std::printf("clearScreen: median %.2f us over %d runs\n", clearUs, kRuns);
  std::printf("backdrop (clear + 100 lines): median %.2f us over %d runs, %.2fx clearScreen\n", backdropUs,
              kRuns, backdropUs / clearUs);
  return 0;
}
