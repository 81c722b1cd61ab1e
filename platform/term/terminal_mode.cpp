// Raw mode and its undoing, including from signal handlers: the state they need is kept where a
// handler can reach it, and they use only async-signal-safe calls.
#include "platform/term/terminal_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zan::platform::term {
namespace {

// What the signal handlers need, written only with the signals held back. The one piece of global
// state in the program: a handler has no other way to reach the terminal.
struct Shared {
  int fd = -1;
  termios saved{};
  termios raw{};
  std::array<char, 256> enter{};
  size_t enterLength = 0;
  std::array<char, 256> leave{};
  size_t leaveLength = 0;
  int redrawRead = -1;
  int redrawWrite = -1;
  volatile sig_atomic_t redraw = 0;
  volatile sig_atomic_t away = 0;        // stopped: the terminal has been given back
  volatile sig_atomic_t writing = 0;     // write() waits for the terminal, with SIGTSTP let through
  volatile sig_atomic_t stopWanted = 0;  // SIGTSTP came while write() waited: it stops once done
  // The fatal signals this program took over from their default, to undo on leaving.
  std::array<bool, 65> fatalInstalled{};
};
Shared shared;

constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
constexpr std::array kHeldSignals = {SIGTSTP, SIGCONT, SIGWINCH};
// The other signals whose default ends the process (the real-time ones too, below): they give the
// terminal back first, unless the program already does something else with them. SIGPIPE and
// SIGXFSZ are not among them: the program ignores both, so that a write fails instead.
constexpr std::array kFatalSignals = {SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU,   SIGSYS,
                                      SIGTRAP, SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT, SIGIO};

// How long the terminal's giving back waits for a terminal that does not read, and how long a write
// goes on waiting once a stop or the end has been asked for.
constexpr int kStuckWaitMs = 1000;

// The bytes that put the terminal's look back whatever the program had set: the cursor shown in its
// usual shape, attributes reset.
constexpr std::string_view kAlwaysLeave = "\x1b[0m\x1b[0 q\x1b[?25h";

long monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// Waits at most kStuckWaitMs for a terminal that has stopped reading; true when all went out.
bool writeRaw(const char* bytes, size_t length) {
  const long giveUpMs = monotonicMs() + kStuckWaitMs;
  while (length > 0) {
    const ssize_t put = ::write(shared.fd, bytes, length);
    if (put > 0) {
      bytes += put;
      length -= static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put == 0 || errno != EAGAIN) return false;
    const long leftMs = giveUpMs - monotonicMs();
    if (leftMs <= 0) return false;
    pollfd ready{shared.fd, POLLOUT, 0};
    ::poll(&ready, 1, static_cast<int>(leftMs));
  }
  return true;
}

void giveBack() {
  // What could not be written cannot be drained either: the settings then go back at once.
  const bool written = writeRaw(shared.leave.data(), shared.leaveLength);
  ::tcsetattr(shared.fd, written ? TCSADRAIN : TCSANOW, &shared.saved);
}

void takeBack() {
  // Only in the foreground: a job continued in the background must not take the terminal.
  if (::tcgetpgrp(shared.fd) != ::getpgrp()) return;
  ::tcsetattr(shared.fd, TCSADRAIN, &shared.raw);
  writeRaw(shared.enter.data(), shared.enterLength);
  shared.away = 0;
}

void askForRedraw() {
  shared.redraw = 1;
  const char byte = 1;
  [[maybe_unused]] const ssize_t put = ::write(shared.redrawWrite, &byte, 1);
}

void onCrash(int number) {
  giveBack();
  // The handler was reset on entry: the signal now ends the process as it would have.
  ::raise(number);
}

void onStop(int) {
  const int savedErrno = errno;
  if (shared.writing != 0) {
    // Not in the middle of a sequence: write() stops once it is done or has given up.
    shared.stopWanted = 1;
    errno = savedErrno;
    return;
  }
  giveBack();
  shared.away = 1;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &stop, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::raise(SIGTSTP);
  // Continued: SIGCONT's handler has taken the terminal back.
  struct sigaction again {};
  again.sa_handler = onStop;
  sigemptyset(&again.sa_mask);
  ::sigaction(SIGTSTP, &again, nullptr);
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  takeBack();
  askForRedraw();
  errno = savedErrno;
}

void onResize(int) {
  const int savedErrno = errno;
  askForRedraw();
  errno = savedErrno;
}

void install(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int held : kHeldSignals) sigaddset(&action.sa_mask, held);
  action.sa_flags = flags;
  ::sigaction(number, &action, nullptr);
}

void uninstall(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(number, &action, nullptr);
}

// Holds the stop, continue and resize signals back for its lifetime, so the shared state and the
// terminal's byte stream are never seen half written.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int number : kHeldSignals) sigaddset(&held, number);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
};

void store(std::array<char, 256>& into, size_t& length, std::string_view bytes) {
  length = std::min(bytes.size(), into.size());
  std::memcpy(into.data(), bytes.data(), length);
}

termios rawFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// A fatal signal that is at its default now (not ignored, not handled elsewhere) gives the
// terminal back and then dies as it would have.
void installFatal(int number) {
  struct sigaction previous {};
  if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) return;
  install(number, onCrash, SA_RESETHAND | SA_NODEFER);
  shared.fatalInstalled[static_cast<size_t>(number)] = true;
}

template <typename Each>
void forEachFatal(Each each) {
  for (const int number : kFatalSignals) each(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX && number < 65; ++number) each(number);
}

}  // namespace

TerminalMode::TerminalMode(std::string enter, std::string leave, bool plain)
    // Non-blocking, so that a terminal that stops reading cannot hold a stop or the end back.
    : tty_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {
  if (!tty_)
    throw TerminalUnavailable(std::string("no terminal to run in (/dev/tty: ") + std::strerror(errno) + ")");
  if (::tcgetattr(tty_.get(), &saved_) != 0) {
    throw TerminalUnavailable(std::string("/dev/tty is not a terminal: ") + std::strerror(errno));
  }
  int redraw[2];
  if (::pipe2(redraw, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw TerminalUnavailable(std::string("cannot watch the terminal: ") + std::strerror(errno));
  }
  const HeldSignals held;
  shared.fd = tty_.get();
  shared.saved = saved_;
  shared.raw = rawFrom(saved_);
  shared.redrawRead = redraw[0];
  shared.redrawWrite = redraw[1];
  shared.redraw = 0;
  shared.away = 0;
  store(shared.enter, shared.enterLength, enter);
  if (plain) {
    store(shared.leave, shared.leaveLength, leave);
  } else {
    setLeave(std::move(leave));
  }
  if (::tcsetattr(tty_.get(), TCSADRAIN, &shared.raw) != 0) {
    const int failure = errno;
    ::close(redraw[0]);
    ::close(redraw[1]);
    shared.fd = -1;
    throw TerminalUnavailable(std::string("cannot set the terminal: ") + std::strerror(failure));
  }
  for (const int number : kCrashSignals) install(number, onCrash, SA_RESETHAND | SA_NODEFER);
  forEachFatal(installFatal);
  install(SIGTSTP, onStop, 0);
  install(SIGCONT, onContinue, SA_RESTART);
  install(SIGWINCH, onResize, SA_RESTART);
  writeRaw(shared.enter.data(), shared.enterLength);
}

TerminalMode::~TerminalMode() {
  {
    const HeldSignals held;
    for (const int number : kCrashSignals) uninstall(number);
    forEachFatal([](int number) {
      if (shared.fatalInstalled[static_cast<size_t>(number)]) uninstall(number);
    });
    for (const int number : kHeldSignals) uninstall(number);
    if (shared.away == 0) giveBack();
    ::close(shared.redrawRead);
    ::close(shared.redrawWrite);
    shared = Shared{};
  }
  // Stopped while the signals were held: the stop happens now, with the terminal given back.
}

int TerminalMode::redrawFd() const {
  return shared.redrawRead;
}

bool TerminalMode::takeRedrawRequest() {
  const HeldSignals held;
  char drained[64];
  while (::read(shared.redrawRead, drained, sizeof drained) > 0) {
  }
  const bool wanted = shared.redraw != 0;
  shared.redraw = 0;
  return wanted;
}

void TerminalMode::setEnter(std::string enter) {
  const HeldSignals held;
  store(shared.enter, shared.enterLength, enter);
}

void TerminalMode::setLeave(std::string leave) {
  const HeldSignals held;
  leave += kAlwaysLeave;
  store(shared.leave, shared.leaveLength, leave);
}

void TerminalMode::makePlain(std::string leave) {
  const HeldSignals held;
  store(shared.enter, shared.enterLength, std::string());
  store(shared.leave, shared.leaveLength, leave);
}

void TerminalMode::watchEnd(int fd) {
  endFd_ = fd;
}

bool TerminalMode::write(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  const HeldSignals held;
  // The terminal may stop reading (flow control, a stuck link): the write waits for it, but once a
  // stop or the end has been asked for, only kStuckWaitMs more, so that neither is held back.
  bool complete = true;
  while (!bytes.empty()) {
    const ssize_t put = ::write(tty_.get(), bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put == 0 || errno != EAGAIN) {
      complete = false;
      break;
    }
    pollfd watched[2] = {{tty_.get(), POLLOUT, 0}, {endFd_, POLLIN, 0}};
    if (!giveUpAt_ && (shared.stopWanted != 0 || (endFd_ >= 0 && ::poll(&watched[1], 1, 0) > 0))) {
      giveUpAt_ = Clock::now() + std::chrono::milliseconds(kStuckWaitMs);
    }
    int waitMs = -1;
    if (giveUpAt_) {
      waitMs =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*giveUpAt_ - Clock::now()).count());
      if (waitMs <= 0) {
        // Given up: the end needs no more of the screen, and the return from a stop redraws it.
        complete = false;
        break;
      }
    }
    // SIGTSTP is let through the wait only to be noted: the stop comes after the write.
    sigset_t waiting;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &waiting);
    sigdelset(&waiting, SIGTSTP);
    const timespec limit{waitMs / 1000, (waitMs % 1000) * 1'000'000L};
    shared.writing = 1;
    ::ppoll(watched, giveUpAt_ ? 1 : 2, giveUpAt_ ? &limit : nullptr, &waiting);
    shared.writing = 0;
  }
  if (shared.stopWanted != 0) {
    shared.stopWanted = 0;
    giveUpAt_.reset();
    // Held until the signals are let through again, when the handler gives the terminal back.
    ::raise(SIGTSTP);
  }
  if (complete) giveUpAt_.reset();
  return complete;
}

TerminalMode::Size TerminalMode::size() const {
  winsize window{};
  if (::ioctl(tty_.get(), TIOCGWINSZ, &window) != 0) return {};
  return {window.ws_col, window.ws_row, window.ws_xpixel, window.ws_ypixel};
}

}  // namespace zan::platform::term
