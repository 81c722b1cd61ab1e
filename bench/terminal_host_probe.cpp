// zan --terminal on a pseudo-terminal read by a terminal emulator library, in each way of drawing:
// the bytes written for the intro screen and for one typed key, the time from that key to its
// output, and the time from the start to the intro screen beside vim's to its first screen in the
// same pseudo-terminal (where vim is installed), run for run. Prints tab-separated rows: name,
// median, unit, detail.
//
//   terminal_host_probe ZAN [RUNS]
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using zan::testing::TerminalSession;

// Reads until the program has been quiet for `quiet`; the bytes read meanwhile. `lastOutput`, where
// given, is set to when the last of them came.
size_t readUntilQuiet(TerminalSession& session, std::chrono::milliseconds quiet,
                      Clock::time_point* lastOutput = nullptr) {
  const size_t before = session.output().size();
  size_t seen = before;
  auto lastChange = Clock::now();
  while (Clock::now() - lastChange < quiet) {
    session.pump(std::chrono::milliseconds(1));
    if (session.output().size() != seen) {
      seen = session.output().size();
      lastChange = Clock::now();
    }
  }
  if (lastOutput != nullptr) *lastOutput = lastChange;
  return seen - before;
}

// 100 × 40 cells of 10 × 20 pixels: room for the picture in every mode.
TerminalSession startOnTerminal(const std::vector<std::string>& argv) {
  return TerminalSession(argv, {"TERM=xterm-256color", "COLORTERM=truecolor", "PATH=/usr/bin:/bin"}, "/tmp",
                         100, 40, 1000, 800);
}

// From the start to the last byte of the first screen, in milliseconds.
double msToFirstScreen(const std::vector<std::string>& argv) {
  const auto started = Clock::now();
  TerminalSession session = startOnTerminal(argv);
  Clock::time_point last;
  readUntilQuiet(session, std::chrono::milliseconds(500), &last);
  ::kill(session.pid(), SIGKILL);
  session.waitForExit(std::chrono::seconds(10));
  return std::chrono::duration<double, std::milli>(last - started).count();
}

struct Figures {
  double introBytes = 0;
  double keyBytes = 0;
  double keyMs = 0;
};

Figures measure(const std::string& zan, const std::string& mode) {
  TerminalSession session = startOnTerminal({zan, "--terminal", "--graphics=" + mode});
  Figures figures;
  figures.introBytes = static_cast<double>(readUntilQuiet(session, std::chrono::milliseconds(500)));
  session.send("x");  // to the name question
  readUntilQuiet(session, std::chrono::milliseconds(300));
  const size_t before = session.output().size();
  const auto typed = Clock::now();
  session.send("N");
  while (session.output().size() == before && Clock::now() - typed < std::chrono::seconds(5)) {
    session.pump(std::chrono::milliseconds(1));
  }
  figures.keyMs = std::chrono::duration<double, std::milli>(Clock::now() - typed).count();
  figures.keyBytes = static_cast<double>(session.output().size() - before +
                                         readUntilQuiet(session, std::chrono::milliseconds(300)));
  session.send("\x03");  // the break, then any key at the end's prompt
  readUntilQuiet(session, std::chrono::milliseconds(100));
  session.send("x");
  session.waitForExit(std::chrono::seconds(10));
  return figures;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: terminal_host_probe ZAN [RUNS]\n", stderr);
    return 2;
  }
  // Absolute: the program runs in another directory.
  char* resolved = realpath(argv[1], nullptr);
  if (resolved == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const std::string zan = resolved;
  std::free(resolved);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const bool vim = ::access("/usr/bin/vim", X_OK) == 0;
  for (const std::string mode : {"cells", "text", "kitty", "sixel"}) {
    std::vector<double> intro, key, ms;
    for (int run = 0; run < runs; ++run) {
      const Figures figures = measure(zan, mode);
      intro.push_back(figures.introBytes);
      key.push_back(figures.keyBytes);
      ms.push_back(figures.keyMs);
    }
    std::printf("terminal, %s: bytes for the intro screen\t%.0f\tbytes\tmedian of %d runs\n", mode.c_str(),
                median(intro), runs);
    std::printf(
        "terminal, %s: bytes for one typed key\t%.0f\tbytes\tmedian of %d runs, a letter at the name "
        "question\n",
        mode.c_str(), median(key), runs);
    std::printf("terminal, %s: key to its first output\t%.2f\tms\tmedian of %d runs, on a pseudo-terminal\n",
                mode.c_str(), median(ms), runs);
    if (!vim) continue;
    // The intro's time beside vim's first screen, taking turns so the machine's state weighs on both.
    std::vector<double> ours, theirs, ratios;
    for (int run = 0; run < runs; ++run) {
      ours.push_back(msToFirstScreen({zan, "--terminal", "--graphics=" + mode}));
      theirs.push_back(msToFirstScreen({"/usr/bin/vim", "-u", "NONE", "-N"}));
      ratios.push_back(ours.back() / theirs.back());
    }
    std::printf(
        "terminal, %s: start to the intro screen\t%.1f\tms\tmedian of %d runs, %.2f of vim -u NONE's first "
        "screen (%.1f ms) run for run\n",
        mode.c_str(), median(ours), runs, median(ratios), median(theirs));
  }
  return 0;
}
