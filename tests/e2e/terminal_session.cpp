// A program on a pseudo-terminal read by a real terminal emulator library.
#include "tests/e2e/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/cp437.h"

namespace zan::testing {

// Sets up the emulator, then the pseudo-terminal, then two processes: `shell_`, a direct child
// that leads the session, and `pid_`, the program, which is its child. Signals go to `pid_`, but
// only `shell_` can be waited for from here. An early return leaves `pid_` at -1, which the tests
// check.
TerminalSession::TerminalSession(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment, const std::string& directory,
                                 int columns, int rows, int widthPx, int heightPx,
                                 const std::string& standardOutput,
                                 const std::function<void(const std::string& device)>& beforeStart)
    : columns_(columns), rows_(rows) {
  terminal_ = vterm_new(rows, columns);
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_reset(screen_, 1);
  // When the program sends a query, the emulator's reply comes out through this callback, and
  // `answer` writes it to the program as input.
  vterm_output_set_callback(terminal_, &TerminalSession::answer, this);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(widthPx);
  size.ws_ypixel = static_cast<unsigned short>(heightPx);
  // `execve` takes arrays of pointers that end in a null pointer. The pointers refer to the
  // caller's strings, which outlive the fork.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
  slaveName_ = ttyname(slave) != nullptr ? ttyname(slave) : "";
  // Has to come before the fork, so that the caller sees the settings the terminal was made with
  // and not those the program sets.
  if (beforeStart) beforeStart(slaveName_);
  // As a shell starts it: the terminal's session is led by a stand-in for the shell, and the
  // program runs as the foreground job, in a process group of its own. (A session leader's own
  // group would be orphaned, and the kernel does not stop an orphaned group for SIGTSTP.)
  int told[2];
  if (pipe(told) != 0) return;
  shell_ = fork();
  if (shell_ == 0) {
    // A copy of the master left open in the children would keep the terminal alive after
    // `hangUp()` closes the one here.
    close(master_);
    close(told[0]);
    if (login_tty(slave) != 0) _exit(125);
    const pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      // The new group is still in the background, and `tcsetpgrp` from there raises SIGTTOU, which
      // would stop the program. The default is put back afterwards because an ignored signal stays
      // ignored across `execve`.
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      if (chdir(directory.c_str()) != 0) _exit(126);
      if (!standardOutput.empty()) {
        const int file = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(126);
        close(file);
      }
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    setpgid(program, program);
    [[maybe_unused]] const ssize_t put = write(told[1], &program, sizeof program);
    close(told[1]);
    int raw = 0;
    while (waitpid(program, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(raw)) {
      signal(WTERMSIG(raw), SIG_DFL);
      raise(WTERMSIG(raw));
    }
    _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 125);
  }
  close(told[1]);
  if (shell_ > 0 && read(told[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
  close(told[0]);
  // `pump` reads until nothing is left and `send` may meet a full queue; both rely on getting
  // EAGAIN instead of blocking.
  if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TerminalSession::~TerminalSession() {
  if (shell_ > 0 && !status_) {
    if (pid_ > 0) kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(shell_, &raw, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(terminal_);
}

void TerminalSession::readAsLinuxConsole() {
  VTermState* state = vterm_obtain_state(terminal_);
  vterm_state_set_bold_highbright(state, 1);
  constexpr uint8_t kRed[16] = {0,    0xaa, 0,    0xaa, 0,    0xaa, 0,    0xaa,
                                0x55, 0xff, 0x55, 0xff, 0x55, 0xff, 0x55, 0xff};
  constexpr uint8_t kGreen[16] = {0,    0,    0xaa, 0x55, 0,    0,    0xaa, 0xaa,
                                  0x55, 0x55, 0xff, 0xff, 0x55, 0x55, 0xff, 0xff};
  constexpr uint8_t kBlue[16] = {0,    0,    0,    0,    0xaa, 0xaa, 0xaa, 0xaa,
                                 0x55, 0x55, 0x55, 0x55, 0xff, 0xff, 0xff, 0xff};
  for (int index = 0; index < 16; ++index) {
    VTermColor color;
    vterm_color_rgb(&color, kRed[index], kGreen[index], kBlue[index]);
    vterm_state_set_palette_color(state, index, &color);
  }
}

bool TerminalSession::stopped() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The line reads like "123 (name) T 1 ...". The name may itself contain parentheses, so the last
  // one is sought, and the state letter stands two characters after it. With no such process the
  // line is empty and the answer is false.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

void TerminalSession::resize(int columns, int rows) {
  // The emulator changes size before the ioctl tells the program, so whatever is redrawn for the
  // new size lands on a screen of that size.
  vterm_set_size(terminal_, rows, columns);
  columns_ = columns;
  rows_ = rows;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::hangUp() {
  close(master_);
  // From here on `pump` only sleeps and the destructor does not close the descriptor again.
  master_ = -1;
}

void TerminalSession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(master_, bytes.data(), bytes.size());
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
      // The input queue is full or the call was interrupted. Reading output meanwhile keeps a
      // program that is itself blocked on writing from holding up both sides.
      pump(std::chrono::milliseconds(5));
      continue;
    }
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void TerminalSession::pump(std::chrono::milliseconds wait) {
  if (master_ < 0) {
    std::this_thread::sleep_for(wait);
    return;
  }
  pollfd ready{master_, POLLIN, 0};
  // `wait` bounds only the wait for the first bytes; after that the loop takes what is there and
  // stops at EAGAIN, end of file or an error.
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    output_.append(buffer, static_cast<size_t>(got));
    // May call `answer` before it returns, so replies to queries are sent while pumping.
    vterm_input_write(terminal_, buffer, static_cast<size_t>(got));
  }
}

bool TerminalSession::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pump(std::chrono::milliseconds(20));
    if (done()) return true;
    if (exited()) {
      // The program may have written its last bytes after the previous pump, so they are read
      // before the final verdict.
      pump(std::chrono::milliseconds(0));
      return done();
    }
  }
  return done();
}

bool TerminalSession::exited() {
  if (status_) return true;
  int raw = 0;
  // A child can be reaped once only, so the result is kept in `status_` and later calls do not
  // wait again.
  if (waitpid(shell_, &raw, WNOHANG) == shell_) status_ = raw;
  return status_.has_value();
}

std::optional<int> TerminalSession::waitForExit(std::chrono::milliseconds timeout) {
  pumpUntil([this] { return exited(); }, timeout);
  return status_;
}

TerminalCell TerminalSession::cell(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &raw);
  TerminalCell cell;
  // A cell that was never written holds 0 and counts as a blank, so texts can be compared with
  // plain spaces.
  cell.character = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  cell.foreground = rgb(raw.fg);
  cell.background = rgb(raw.bg);
  // Swapped so that callers get the colours as seen, whether the program set them directly or used
  // reverse video.
  if (raw.attrs.reverse) std::swap(cell.foreground, cell.background);
  return cell;
}

std::string TerminalSession::text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length; ++c) platform::appendUtf8(out, cell(row, c).character);
  return out;
}

VTermPos TerminalSession::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position;
}

void TerminalSession::answer(const char* bytes, size_t length, void* self) {
  auto* session = static_cast<TerminalSession*>(self);
  // Emptied by the exchange, so the bytes go ahead of one answer only.
  if (!session->answerFirst_.empty()) {
    // All of it before the answer, however long: the program reads meanwhile.
    const std::string first = std::exchange(session->answerFirst_, {});
    for (std::string_view left = first; !left.empty();) {
      const ssize_t sent = write(session->master_, left.data(), left.size());
      if (sent > 0) {
        left.remove_prefix(static_cast<size_t>(sent));
      } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd writable{session->master_, POLLOUT, 0};
        poll(&writable, 1, 1000);
      } else {
        break;
      }
    }
  }
  [[maybe_unused]] const ssize_t put = write(session->master_, bytes, length);
}

uint32_t TerminalSession::rgb(VTermColor color) const {
  // `color` is a copy, so turning a palette index into RGB leaves the cell alone. Red 0x12, green
  // 0x34 and blue 0x56 pack to 0x123456.
  vterm_screen_convert_color_to_rgb(screen_, &color);
  return (uint32_t{color.rgb.red} << 16) | (uint32_t{color.rgb.green} << 8) | color.rgb.blue;
}

}  // namespace zan::testing
