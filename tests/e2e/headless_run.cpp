// zan-headless runs for the end-to-end tests: a temporary directory, the script on a file, the
// program's output collected, snapshots read back with libpng.
#include "tests/e2e/headless_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/glyphs.h"

// Runs the program as a child process on a key script, waits for it to end and collects its exit
// status, both output streams and the files it left. The public run functions all go through
// `spawnHeadless` and differ only in the arguments, the shell prefix, the kind of output and
// whether memory is measured. `HeadlessRun::snapshot` then pairs a PNG with a text file of the
// same name, and the checks compare cells of 8 by 16 pixels, with rows and columns counted from 1.
// The files live in the run's scratch directory, so the run has to outlive every call that reads
// them.
extern char** environ;

namespace zan::testing {

namespace {

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits a UTF-8 string into its characters.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> result;
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length: 0x41 is one byte, 0xC3 starts two, 0xE2 three. The text has
    // to be valid UTF-8, as a continuation byte met here would count as the start of two.
    const size_t length = lead < 0x80 ? 1 : (lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : 2));
    result.push_back(text.substr(at, length));
    at += length;
  }
  return result;
}

}  // namespace

std::string Snapshot::text(int row, int column, size_t length) const {
  // `at` throws when the row does not exist; row 0 wraps to a huge index and throws as well.
  const auto cells = characters(rows.at(static_cast<size_t>(row - 1)));
  std::string result;
  // Stops at the end of the row: column 79 with length 5 in a row of 80 gives two characters.
  for (size_t i = 0; i < length && static_cast<size_t>(column - 1) + i < cells.size(); ++i) {
    result += cells[static_cast<size_t>(column - 1) + i];
  }
  return result;
}

std::vector<uint8_t> Snapshot::inkColors(int row, int column, size_t length) const {
  std::vector<uint8_t> colors;
  for (int y = (row - 1) * 16; y < row * 16; ++y) {
    // Column 5 with length 2 covers x from 32 to 47.
    for (int x = (column - 1) * 8; x < (column - 1 + static_cast<int>(length)) * 8; ++x) {
      const uint8_t color = pixel(x, y);
      if (color == 0) continue;
      bool seen = false;
      // Each colour is kept once, in the order met from the top pixel line down.
      for (const uint8_t known : colors) seen = seen || known == color;
      if (!seen) colors.push_back(color);
    }
  }
  return colors;
}

::testing::AssertionResult showsText(const Snapshot& snapshot, int row, int column, std::string_view text,
                                     uint8_t color) {
  std::string expected;
  for (const char c : text)
    platform::appendUtf8(expected, platform::kCp437ToUnicode[static_cast<uint8_t>(c)]);
  // One code page 437 byte fills one cell, so the byte count of `text` is also the number of
  // characters to fetch.
  const std::string shown = snapshot.text(row, column, text.size());
  if (shown != expected) {
    return ::testing::AssertionFailure() << "row " << row << " column " << column << " shows \"" << shown
                                         << "\", not \"" << expected << "\"";
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    const auto& glyph = platform::kGlyphs[static_cast<uint8_t>(text[i])];
    const int left = (column - 1 + static_cast<int>(i)) * 8;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The highest bit is the leftmost pixel: x = 3 tests 0x10.
        const bool on = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
        const uint8_t got = snapshot.pixel(left + x, (row - 1) * 16 + y);
        if (got != (on ? color : 0)) {
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << column + static_cast<int>(i) << ": pixel (" << x << ", "
                 << y << ") has colour " << int{got} << ", not " << (on ? int{color} : 0);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult isBlack(const Snapshot& snapshot, int row, int column, int length) {
  // Looks at the pixels only; the text grid may hold any character there.
  for (int y = (row - 1) * 16; y < row * 16; ++y) {
    for (int x = (column - 1) * 8; x < (column - 1 + length) * 8; ++x) {
      if (snapshot.pixel(x, y) != 0) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of row " << row
                                             << " has colour " << int{snapshot.pixel(x, y)};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<uint8_t> readPalettePng(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> pixels;
  // libpng reports an error in the calls below by jumping back here with a nonzero value. The
  // structs and the file are released before the error leaves as an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("cannot read " + path);
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
    throw std::runtime_error(path + " has no palette");
  // Gives each pixel a byte of its own, its palette index unscaled; 4-bit rows would otherwise
  // hold two pixels per byte. It has to precede `png_read_update_info`, which applies it to the
  // row layout.
  png_set_packing(png);
  png_read_update_info(png, info);
  const auto width = png_get_image_width(png, info);
  const auto height = png_get_image_height(png, info);
  // Rows follow each other without padding, which `Snapshot::pixel` relies on: in a 640-wide
  // image, pixel (10, 2) is at 1290.
  pixels.resize(static_cast<size_t>(width) * height);
  for (png_uint_32 y = 0; y < height; ++y)
    png_read_row(png, pixels.data() + static_cast<size_t>(y) * width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return pixels;
}

Snapshot HeadlessRun::snapshot(const std::string& name) const {
  Snapshot snapshot;
  snapshot.pixels = readPalettePng(directory + "/" + name + ".png");
  std::istringstream text(readAll(directory + "/" + name + ".txt"));
  // Row 1 of the screen becomes `rows[0]`. A missing text file leaves `rows` empty, whereas a
  // missing PNG has already thrown.
  for (std::string row; std::getline(text, row);) snapshot.rows.push_back(row);
  return snapshot;
}

std::string HeadlessRun::file(const std::string& name) const {
  return readAll(directory + "/" + name);
}

namespace {

// How a run's peak memory is told.
enum class Peak { Unmeasured, Measured };

// Starts zan-headless with `arguments` (the defaults when null) or under `shellPrefix`, waits for it.
HeadlessRun spawnHeadless(std::string_view script, const std::vector<std::string>& environment, Output output,
                          const std::vector<std::string>* arguments, const std::string& shellPrefix,
                          Peak peak = Peak::Unmeasured) {
  const char* program = std::getenv("ZAN_HEADLESS");
  if (program == nullptr) throw std::runtime_error("ZAN_HEADLESS is not set");
  HeadlessRun run;
  run.scratch = ScratchDirectory("zan-e2e");
  if (run.scratch.path().empty()) throw std::runtime_error("no scratch directory");
  run.directory = run.scratch.path();
  {
    // The block closes the stream, so the whole script is written out before the program starts.
    std::ofstream keys(run.directory + "/keys.txt", std::ios::binary);
    keys << script;
  }
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& extra : environment) entries.push_back(extra);
  // The pointers are taken once `entries` is complete, since a growing vector would move the
  // strings they point to.
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string out = run.directory + "/stdout.txt";
  const std::string err = run.directory + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int brokenPipe[2] = {-1, -1};
  if (output == Output::BrokenPipe) {
    // The read end is closed before the spawn, so no process holds it and the program's writes
    // fail with EPIPE or raise SIGPIPE.
    if (::pipe(brokenPipe) != 0) throw std::runtime_error("pipe failed");
    ::close(brokenPipe[0]);
    posix_spawn_file_actions_adddup2(&actions, brokenPipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, run.directory.c_str());
  std::vector<std::string> words;
  // The kernel keeps a process's peak across exec, and a process spawned from this one starts as a
  // copy of it: its own count would hold this test's memory. GNU time forks the program from its
  // own small image and tells the program's own peak.
  const std::string peakFile = run.directory + "/peak.txt";
  if (peak == Peak::Measured) words = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
  // The shell takes the first word after its script as `$0` and the rest as `$@`, so the arguments
  // need no quoting. With `exec` the program replaces the shell and keeps limits set by the
  // prefix.
  if (!shellPrefix.empty()) words = {"/bin/sh", "-c", shellPrefix + "\nexec \"$0\" \"$@\""};
  words.emplace_back(program);
  // Null means the default arguments; an empty vector means none at all.
  if (arguments == nullptr) {
    words.insert(words.end(), {"--keys", run.directory + "/keys.txt", "--out", run.directory});
  } else {
    words.insert(words.end(), arguments->begin(), arguments->end());
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // `posix_spawn` does not search PATH, and the change of directory comes first, so a relative
  // ZAN_HEADLESS would be looked up from the scratch directory.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (brokenPipe[1] >= 0) ::close(brokenPipe[1]);
  if (spawned != 0) throw std::runtime_error("cannot start zan-headless");
  int status = 0;
  // A wait interrupted by a signal is taken up again.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (peak == Peak::Measured) {
    // Its last line; a line before it says when the program's status was not 0.
    std::istringstream lines(readAll(peakFile));
    for (std::string line; std::getline(lines, line);) {
      // Each line overwrites the one before: a leading message gives 0, then "5120" gives 5120.
      if (!line.empty()) run.peakResidentKib = std::atol(line.c_str());
    }
  }
  // A signal is told the way shells do: SIGKILL, 9, gives 137, while an exit with 3 stays 3.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // With a broken pipe this file was never created, so the output is empty.
  run.standardOutput = readAll(out);
  run.standardError = readAll(err);
  return run;
}

}  // namespace

HeadlessRun runHeadless(std::string_view script, const std::vector<std::string>& environment, Output output) {
  return spawnHeadless(script, environment, output, nullptr, {});
}

HeadlessRun runHeadlessWithArguments(std::string_view script, const std::vector<std::string>& arguments,
                                     const std::string& shellPrefix) {
  return spawnHeadless(script, {}, Output::File, &arguments, shellPrefix);
}

HeadlessRun runHeadlessMeasured(std::string_view script) {
  return spawnHeadless(script, {}, Output::File, nullptr, {}, Peak::Measured);
}

}  // namespace zan::testing
