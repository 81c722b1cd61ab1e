// A program on a pseudo-terminal read by a real terminal emulator library: what the screen shows,
// cell by cell with its colours, for the end-to-end tests of the terminal host.
#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zan::testing {

/// One cell as the terminal shows it.
struct TerminalCell {
  char32_t character = U' ';
  uint32_t foreground = 0;  ///< 0xRRGGBB
  uint32_t background = 0;
};

class TerminalSession {
 public:
  using Clock = std::chrono::steady_clock;

  /// Starts `argv` on a new pseudo-terminal of `columns` × `rows` (and, where given, widthPx ×
  /// heightPx pixels) with `environment`, in `directory`; its standard output is the terminal, or
  /// the file `standardOutput` where that is given. `beforeStart`, where given, is called with the
  /// terminal's device once it is made and before the program starts.
  TerminalSession(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  const std::string& directory, int columns, int rows, int widthPx = 0, int heightPx = 0,
                  const std::string& standardOutput = {},
                  const std::function<void(const std::string& device)>& beforeStart = {});
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// Reads colours as the Linux console shows them, before the first pump: bold makes the 8 ANSI
  /// colours the bright ones, and the 16 are the console's default palette (the kernel's table, in
  /// ANSI order). What it shows otherwise than a terminal (SGR 90–97, 100–107, 38, 48, 5) the
  /// test must look for in `output()`.
  void readAsLinuxConsole();

  /// The program's process id.
  [[nodiscard]] pid_t pid() const { return pid_; }
  /// True while the program is stopped (SIGTSTP, SIGSTOP).
  [[nodiscard]] bool stopped() const;
  [[nodiscard]] int master() const { return master_; }
  /// The terminal's device, for `stty -F`.
  [[nodiscard]] const std::string& deviceName() const { return slaveName_; }
  /// Resizes the terminal as a window resize does (the program gets SIGWINCH).
  void resize(int columns, int rows);
  /// Hangs up: the terminal goes away as when its window is closed.
  void hangUp();

  /// Sends `bytes` just before the terminal's next answer to a query, as a terminal that answers
  /// otherwise would (the probe's replies, say); all of them, however long, while the program
  /// reads.
  void answerFirst(std::string bytes) { answerFirst_ = std::move(bytes); }

  /// Types bytes as the terminal would send them.
  void send(std::string_view bytes);

  /// Reads what the program wrote for up to `wait` (less once it has written and gone quiet).
  void pump(std::chrono::milliseconds wait);

  /// Pumps until `done` holds, the program has ended, or `timeout` has passed; whether `done` held.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  /// True once the program has ended; its status is then `status()`.
  bool exited();
  /// The raw wait status, once ended (the program's: the stand-in for the shell passes it on).
  [[nodiscard]] std::optional<int> status() const { return status_; }
  /// Waits for the end, reading the screen meanwhile.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);

  /// The cell at `row`, `column` (both from 0) as the terminal shows it.
  [[nodiscard]] TerminalCell cell(int row, int column) const;
  /// Row `row` (from 0) from column `column`, `length` cells, as UTF-8.
  [[nodiscard]] std::string text(int row, int column, int length) const;
  /// Where the terminal's cursor stands (from 0).
  [[nodiscard]] VTermPos cursor() const;
  /// Everything the program has written so far.
  [[nodiscard]] const std::string& output() const { return output_; }

 private:
  static void answer(const char* bytes, size_t length, void* self);
  [[nodiscard]] uint32_t rgb(VTermColor color) const;

  int columns_ = 0;
  int rows_ = 0;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t shell_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
  std::string slaveName_;
  std::string answerFirst_;
};

}  // namespace zan::testing
