// Runs zan-headless with a key script in a fresh directory and reads back its snapshots, for the
// end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_files.h"

namespace zan::testing {

/// One snapshot: the colour number of every pixel and the text grid's 30 rows (UTF-8, 80 characters).
struct Snapshot {
  std::vector<uint8_t> pixels;
  std::vector<std::string> rows;

  [[nodiscard]] uint8_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y * 640 + x)]; }
  /// The text of row `row` (1–30), columns `column` (1–80) on, `length` characters (UTF-8 aware).
  [[nodiscard]] std::string text(int row, int column, size_t length) const;
  /// The colours used by the glyph pixels of the cells row/column.. (those not colour 0).
  [[nodiscard]] std::vector<uint8_t> inkColors(int row, int column, size_t length) const;
};

/// Expects `text` (code page 437 bytes) on row/column.. of the snapshot, both in the text grid and
/// on the pixels: each cell exactly its glyph in `color` on black.
::testing::AssertionResult showsText(const Snapshot& snapshot, int row, int column, std::string_view text,
                                     uint8_t color);

/// Expects the cells row/column.. to be entirely colour 0.
::testing::AssertionResult isBlack(const Snapshot& snapshot, int row, int column, int length);

/// What one run of zan-headless gave.
struct HeadlessRun {
  int status = -1;
  std::string standardOutput;
  std::string standardError;
  /// The directory the run worked in: snapshots, saved files.
  std::string directory;
  /// The program's own peak resident set size in KiB, from runHeadlessMeasured; 0 otherwise.
  long peakResidentKib = 0;
  /// Owns `directory` when the run made it, and removes it with the run unless the test failed.
  ScratchDirectory scratch = {};

  [[nodiscard]] Snapshot snapshot(const std::string& name) const;
  /// The bytes of a file the run left in its directory.
  [[nodiscard]] std::string file(const std::string& name) const;
};

/// Where zan-headless's standard output goes.
enum class Output { File, BrokenPipe };

/// Runs zan-headless (env ZAN_HEADLESS) on `script` in a new scratch directory, with the extra
/// environment entries `environment` (NAME=value), and waits for it to end. Its standard output
/// goes to a file, or to a pipe whose reader is already gone.
HeadlessRun runHeadless(std::string_view script, const std::vector<std::string>& environment = {},
                        Output output = Output::File);

/// Runs zan-headless as runHeadless does (the script still in keys.txt of the run's directory, its
/// working directory) but with `arguments` in place of `--keys keys.txt --out DIRECTORY`; through
/// `/bin/sh -c` after the commands `shellPrefix` (such as a ulimit) when that is not empty.
HeadlessRun runHeadlessWithArguments(std::string_view script, const std::vector<std::string>& arguments,
                                     const std::string& shellPrefix = {});

/// Runs zan-headless as runHeadless does, through GNU time, which tells the program's peak memory.
HeadlessRun runHeadlessMeasured(std::string_view script);

/// Reads a 4-bit palette PNG written by zan-headless into colour numbers.
std::vector<uint8_t> readPalettePng(const std::string& path);

}  // namespace zan::testing
