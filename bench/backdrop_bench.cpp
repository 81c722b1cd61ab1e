// Times one backdrop (clearing the raster and drawing 100 lines) next to a plain clearing of the
// raster; each is the median of many runs. Prints tab-separated rows for bench/run: name, median,
// unit, detail.
#include <algorithm>
#include <chrono>
#include <cstddef>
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
  bool screenIsConsole() const override { return false; }
  zan::platform::InterpreterOutcome runInterpreter(zan::platform::InterpreterConsole&) override {
    return zan::platform::InterpreterOutcome::CannotStart;
  }
};

double microseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double>& times) {
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  constexpr int kRuns = 2001;
  QuietHost host;
  zan::console::Display display(host);
  zan::console::Graphics graphics(display);

  const auto clear = [&] { display.clearScreen(); };
  const auto backdrop = [&] {
    // The first backdrop of a run every time, so that each run does the same work.
    zan::console::RandomGenerator generator;
    zan::calculator::drawBackdrop(display, graphics, generator);
  };
  // Taken in turns, so that both see the same state of the machine.
  std::vector<double> clearTimes;
  std::vector<double> backdropTimes;
  for (int i = 0; i < kRuns; ++i) {
    clearTimes.push_back(microseconds(clear));
    backdropTimes.push_back(microseconds(backdrop));
  }
  const double clearUs = median(clearTimes);
  const double backdropUs = median(backdropTimes);
  std::printf("one backdrop (a clear and 100 lines)\t%.2f\tus\tmedian of %d runs\n", backdropUs, kRuns);
  std::printf("one clear of the screen\t%.2f\tus\tmedian of %d runs\n", clearUs, kRuns);
  std::printf("backdrop over a clear\t%.1f\tx\tratio of the medians; goal: within 3\n", backdropUs / clearUs);
  return 0;
}
