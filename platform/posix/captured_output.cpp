// The capture pipe and its reader thread.
#include "platform/posix/captured_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zan::platform::posix {

// A helper thread drains the pipe into kept_ while the command runs, and a second pipe tells that
// thread when to stop. Construction sets both up or falls back to /dev/null; finish closes this
// side's write end, signals the thread, joins it and returns the text. The free functions then
// turn such text into a single log line.
CapturedOutput::CapturedOutput() {
  if (!startReading()) writeEnd_.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
}

bool CapturedOutput::startReading() {
  int ends[2] = {-1, -1};
  int stop[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd_.reset(ends[0]);
  writeEnd_.reset(ends[1]);
  // The read end must not block: run relies on EAGAIN to learn that the pipe is empty, and then
  // polls both pipes. A blocking read would never notice the stop byte.
  if (::pipe2(stop, O_CLOEXEC) != 0 || ::fcntl(readEnd_.get(), F_SETFL, O_NONBLOCK) != 0) return false;
  stopRead_.reset(stop[0]);
  stopWrite_.reset(stop[1]);
  sigset_t all;
  sigset_t previous;
  // A new thread inherits its creator's mask, so the signals are blocked before it starts and
  // restored afterwards.
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::thread(&CapturedOutput::run, this);
  } catch (const std::system_error&) {
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread_.joinable();
}

CapturedOutput::~CapturedOutput() {
  finish();
}

void CapturedOutput::run() {
  char buffer[4096];
  bool stopping = false;
  for (;;) {
    const ssize_t got = ::read(readEnd_.get(), buffer, sizeof buffer);
    if (got > 0) {
      const std::lock_guard lock(mutex_);
      // With 4000 bytes kept and 500 just read, room is 96: 96 bytes are appended and 404 dropped,
      // yet reading goes on.
      const size_t room = kKeptPrinterOutput - std::min(kKeptPrinterOutput, kept_.size());
      kept_.append(buffer, std::min(room, static_cast<size_t>(got)));
      continue;
    }
    if (got == 0) return;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return;
    // Told to stop, what was already in the pipe has been read: done.
    if (stopping) return;
    pollfd watched[2] = {{readEnd_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
    stopping = watched[1].revents != 0;
  }
}

std::string CapturedOutput::finish() {
  // While this process holds a write end, the reader cannot see end of file. The stop byte covers
  // other holders.
  writeEnd_.reset();
  // After the join a second call skips this block and returns the same text, so the destructor may
  // follow an explicit finish.
  if (thread_.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = ::write(stopWrite_.get(), &byte, 1);
    thread_.join();
  }
  const std::lock_guard lock(mutex_);
  return kept_;
}

namespace {

// Where the escape sequence that starts at `at` ends (its last byte): ESC [ up to its final byte, a
// control string (ESC ], ESC P, ESC _, ESC ^, ESC X) up to BEL or ESC \, else ESC, its
// intermediate bytes and one final byte.
size_t escapeSequenceEnd(std::string_view said, size_t at) {
  const auto in = [&](size_t i, int low, int high) {
    return i < said.size() && static_cast<unsigned char>(said[i]) >= low &&
           static_cast<unsigned char>(said[i]) <= high;
  };
  size_t next = at + 1;
  if (next >= said.size()) return at;
  const char kind = said[next];
  if (kind == '[') {
    for (++next; next < said.size() && !in(next, 0x40, 0x7E); ++next) {
    }
    // In ESC [ 3 1 m at index 0 this gives 4, the m. An unfinished sequence swallows the rest of
    // the text.
    return std::min(next, said.size() - 1);
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    for (++next; next < said.size(); ++next) {
      if (said[next] == '\a') return next;
      if (said[next] == 0x1B && next + 1 < said.size() && said[next + 1] == '\\') return next + 1;
    }
    return said.size() - 1;
  }
  while (in(next, 0x20, 0x2F)) ++next;
  return std::min(next, said.size() - 1);
}

}  // namespace

std::string oneLine(std::string_view said) {
  std::string line;
  std::string part;
  const auto endPart = [&] {
    // A part of blanks alone adds no text and no separator, so empty lines vanish.
    const size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) {
      if (!line.empty()) line += "; ";
      line += part.substr(first, part.find_last_not_of(' ') - first + 1);
    }
    part.clear();
  };
  for (size_t at = 0; at < said.size(); ++at) {
    const auto byte = static_cast<unsigned char>(said[at]);
    if (byte == '\r' || byte == '\n') {
      endPart();
    } else if (byte == 0x1B) {
      at = escapeSequenceEnd(said, at);
    } else if (byte == '\t') {
      part += ' ';
    } else if (byte >= 0x20 && byte != 0x7F) {
      part += static_cast<char>(byte);
    }
  }
  // The last line may lack a line feed, so it is ended here.
  endPart();
  return line;
}

std::string printerFailureLine(std::string_view said) {
  const std::string line = oneLine(said);
  return line.empty() ? std::string() : "zan: the printer said: " + line + "\n";
}

}  // namespace zan::platform::posix
