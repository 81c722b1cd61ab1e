// Support for the real-window tests: child processes, a private X server, screenshots and PNG
// images as RGB pixels.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zan::testing::window {

/// The clock of every wait here.
using Clock = std::chrono::steady_clock;

/// The full path of `name` found on PATH, if it is there.
std::optional<std::string> findProgram(const std::string& name);

/// Those of `names` that are not on PATH, separated by commas; empty when all are there.
std::string missingPrograms(const std::vector<std::string>& names);

/// The process's environment with `overrides` (NAME=value) put in place and `removed` names taken out.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides,
                                         const std::vector<std::string>& removed = {});

/// A started program, stopped when its owner goes if it is still running.
class ChildProcess {
 public:
  /// Starts `argv` with `environment`; standard input from /dev/null, standard output and error into
  /// the files named (or /dev/null when empty), `descriptor3`, when given, as its descriptor 3, and
  /// `workingDirectory`, when given, as its current directory (the output paths are opened there).
  /// `pid()` is -1 when the start failed.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& outputPath = {}, const std::string& errorPath = {}, int descriptor3 = -1,
               const std::string& workingDirectory = {});
  /// Asks a program still running to end (SIGTERM), and kills it if it has not after a while.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// The program's process id; -1 when it could not be started.
  [[nodiscard]] pid_t pid() const { return pid_; }

  /// The exit status once the program has ended (128 + signal number when a signal ended it).
  std::optional<int> status();
  /// Waits up to `timeout` for the program to end; its status, or nothing if it still runs.
  std::optional<int> waitFor(Clock::duration timeout);
  /// Sends signal `number` to the program if it still runs.
  void signal(int number);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

/// What a program run to its end gave: its exit status (-1 when it could not run) and standard output.
struct Captured {
  int status = -1;
  std::string output;
};

/// Runs `argv` with `environment` to its end, standard input from /dev/null, standard error discarded.
Captured runCapturing(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

/// The window program: ZAN_WINDOW_PROGRAM where it is set (empty when zan is not built), else `zan`
/// beside zan-headless.
std::string windowProgram();

/// The title of zan's window.
inline constexpr const char* kWindowTitle = "ZAN Tank Calculator";

/// The environment of an X client of `display`.
std::vector<std::string> xClientEnvironment(const std::string& display);

/// The id of the visible window titled `title` (zan's by default) once it is mapped; empty when
/// `running` says the program has ended, or after `timeout`.
std::string findWindow(const std::string& xdotool, const std::string& display, Clock::duration timeout,
                       const std::function<bool()>& running, const std::string& title = kWindowTitle);

/// Gives `window` the keyboard focus, trying until `timeout`.
bool focusWindow(const std::string& xdotool, const std::string& display, const std::string& window,
                 Clock::duration timeout);

/// A private X server (Xvfb) on the first free display of :40..:79, stopped when its owner goes.
class VirtualDisplay {
 public:
  /// Starts Xvfb with one screen of `width` × `height` × 24 and waits until it accepts clients;
  /// `display()` is empty when none could be started.
  VirtualDisplay(const std::string& xvfb, int width, int height);

  /// The display name (":4N"), or empty.
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

/// An image as 8-bit RGB triples, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  /// The pixel at x, y as 0xRRGGBB.
  [[nodiscard]] uint32_t pixel(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return (uint32_t{rgb[at]} << 16) | (uint32_t{rgb[at + 1]} << 8) | uint32_t{rgb[at + 2]};
  }
};

/// Decodes PNG bytes (any colour type, a palette one included) into RGB; nothing if they are no PNG.
std::optional<RgbImage> decodePng(const std::string& bytes);

/// Reads and decodes a PNG file.
std::optional<RgbImage> readPng(const std::string& path);

/// Writes an RGB image as a PNG file (for looking at a failed comparison).
bool writePng(const std::string& path, const RgbImage& picture);

/// How a screenshot differs from the picture it should show.
struct Difference {
  /// Differing pixels; -1 when the sizes do not agree.
  long count = 0;
  /// The first difference, or the sizes, in words.
  std::string first;
};
/// Compares `actual` pixel for pixel with `expected` scaled by `factor` (nearest neighbour).
Difference compareScaled(const RgbImage& expected, const RgbImage& actual, int factor);

/// Takes screenshots (`screenshot`) until one in which `compare` finds no difference from `expected`,
/// the program ends (`ended` gives its status), or `deadline` passes; on failure both pictures are
/// left in `directory`, named after `what`, and `ended`'s message carries `said`.
::testing::AssertionResult showsSoon(const RgbImage& expected,
                                     const std::function<Difference(const RgbImage&)>& compare,
                                     const std::string& what, Clock::time_point deadline,
                                     const std::function<std::optional<RgbImage>()>& screenshot,
                                     const std::function<std::optional<int>()>& ended,
                                     const std::string& directory, const std::function<std::string()>& said);

/// showsSoon for a screenshot that is `expected` scaled by `factor`, pixel for pixel.
::testing::AssertionResult showsSoon(const RgbImage& expected, int factor, const std::string& what,
                                     Clock::time_point deadline,
                                     const std::function<std::optional<RgbImage>()>& screenshot,
                                     const std::function<std::optional<int>()>& ended,
                                     const std::string& directory, const std::function<std::string()>& said);

}  // namespace zan::testing::window
