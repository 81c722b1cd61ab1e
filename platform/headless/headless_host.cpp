// Plays a key script as a person would type it: one press each time the program waits.
#include "platform/headless/headless_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <utility>

#include "platform/headless/snapshot.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/interpreter_session.h"
#include "platform/posix/owned_fd.h"
#include "platform/posix/terminal_reader.h"
#include "platform/posix/write_all.h"
#include "platform/raster_fit.h"

extern char** environ;

namespace zan::platform::headless {

HeadlessHost::HeadlessHost(KeyScript script, std::string outputDirectory,
                           const posix::TerminationRequests* termination, InterpreterVisit visit)
    : script_(std::move(script)),
      outputDirectory_(std::move(outputDirectory)),
      termination_(termination),
      visit_(visit) {}

void HeadlessHost::present(const Frame& frame, int firstRow, int lastRow) {
  // A copy, so the final snapshot can be written after the program's display is gone; only the
  // rows that changed are copied again.
  const RowSpan rows = rowsToPresent(firstRow, lastRow, pixels_.empty());
  if (pixels_.empty()) pixels_.resize(static_cast<size_t>(kRasterWidth * kRasterHeight));
  if (!rows.empty()) {
    std::copy(frame.pixels + rows.first * kRasterWidth, frame.pixels + (rows.last + 1) * kRasterWidth,
              pixels_.begin() + rows.first * kRasterWidth);
  }
  text_.assign(frame.text, frame.text + kTextColumns * kTextRows);
}

std::optional<KeyEvent> HeadlessHost::nextKeyEvent(bool wait) {
  // Nothing is typed ahead: a key arrives only when the program waits for one.
  if (!wait) return std::nullopt;
  if (termination_ != nullptr && termination_->requested())
    return KeyEvent{KeyEvent::Kind::Close, std::nullopt};
  auto step = script_.next();
  while (step && !step->snapshot.empty()) {
    snapshot(step->snapshot);
    step = script_.next();
  }
  if (!step) {
    // The program ends as when a window is closed; the runner tells the two apart afterwards.
    endScript();
    return KeyEvent{KeyEvent::Kind::Close, std::nullopt};
  }
  return step->event;
}

void HeadlessHost::endScript() {
  if (scriptEnded_) return;
  writeFinalSnapshot();
  std::fputs("zan-headless: key script ended\n", stderr);
  scriptEnded_ = true;
}

void HeadlessHost::writeStandardOutput(std::string_view bytes) {
  // Nothing is done about a refusal: the run goes on, as it would with a full terminal.
  posix::writeAll(STDOUT_FILENO, bytes);
}

// The interpreter's visit on the screen with no one at it: a key script has no time of its own, so
// each key is typed once the interpreter has gone quiet and waits to read, which is when a person
// would have seen its answer to the key before. Quiet alone would race a busy machine: a shell that
// takes longer than the quiet time to print its prompt, or a command's answer, would see the next
// key echoed ahead of it. Where the system cannot tell whether it reads, quiet is enough; a program
// that stays quiet without reading (a long command) gets the key after kNotReadingPatience, as
// Ctrl+Break must reach it.
class HeadlessHost::SessionEvents final : public posix::SessionEvents {
 public:
  explicit SessionEvents(HeadlessHost& host) : host_(host) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead_.reset(ends[0]);
      wakeWrite_.reset(ends[1]);
    } else {
      error_ = errno;
    }
  }
  /// 0 once the events can wake their wait, else the errno of the failure.
  [[nodiscard]] int failure() const { return wakeRead_.get() >= 0 ? 0 : error_; }
  /// True once the script has run out while the interpreter ran.
  [[nodiscard]] bool endedScript() const { return scriptDone_; }

  std::function<void()> waker() override {
    return [fd = wakeWrite_.get()] {
      const char byte = 1;
      [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    };
  }
  void handleArrived() override { drainWakes(); }
  void wait(std::optional<std::chrono::milliseconds> timeout) override {
    // Without a step left to play, nothing but the interpreter's output or a request can come.
    if (!scriptDone_) {
      auto left =
          std::chrono::ceil<std::chrono::milliseconds>(quietFrom_ + kInterpreterQuietTime - Clock::now());
      // Quiet but not reading yet: look again shortly.
      if (left.count() <= 0 && !lastReady_) left = kReadingPoll;
      timeout = std::max(std::chrono::milliseconds(0), timeout ? std::min(*timeout, left) : left);
    }
    const int wakeFd = host_.termination_ != nullptr ? host_.termination_->wakeFd() : -1;
    pollfd watched[2] = {{wakeRead_.get(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(watched, 2, timeout ? static_cast<int>(timeout->count()) : -1) < 0) return;
    if ((watched[1].revents & POLLIN) != 0) host_.termination_->drainWake();
    drainWakes();
  }
  void sendTypedKeys(int inputFd) override {
    lastReady_ = true;
    const auto now = Clock::now();
    if (scriptDone_ || now - quietFrom_ < kInterpreterQuietTime) return;
    // Quiet since it began to wait for a read, not only since its output was drawn: output written
    // just before the read may still be on its way through the reader.
    const std::optional<bool> reading = posix::foregroundIsReading(inputFd);
    if (reading == false) readingFrom_.reset();
    if (reading == true && !readingFrom_) readingFrom_ = now;
    const bool settled =
        reading == true ? now - *readingFrom_ >= kInterpreterQuietTime : !reading.has_value();
    if (!settled && now - quietFrom_ < kNotReadingPatience) {
      lastReady_ = false;
      return;
    }
    auto step = host_.script_.next();
    while (step && !step->snapshot.empty()) {
      host_.snapshot(step->snapshot);
      step = host_.script_.next();
    }
    if (!step) {
      scriptDone_ = true;
      return;
    }
    std::deque<KeyEvent> typed{step->event};
    posix::sendKeysToTerminal(typed, inputFd);
    quietFrom_ = Clock::now();
    readingFrom_.reset();
  }
  bool endRequested() override {
    return scriptDone_ || (host_.termination_ != nullptr && host_.termination_->requested());
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kReadingPoll{10};
  static constexpr std::chrono::seconds kNotReadingPatience{10};

  void drainWakes() {
    char bytes[64];
    bool woken = false;
    while (::read(wakeRead_.get(), bytes, sizeof bytes) > 0) woken = true;
    if (woken) {
      quietFrom_ = Clock::now();
      readingFrom_.reset();
    }
  }

  HeadlessHost& host_;
  posix::OwnedFd wakeRead_;
  posix::OwnedFd wakeWrite_;
  Clock::time_point quietFrom_ = Clock::now();
  std::optional<Clock::time_point> readingFrom_;  // since when it has been seen waiting to read
  int error_ = 0;
  bool scriptDone_ = false;
  bool lastReady_ = true;  // false while the last look found the interpreter quiet but not settled
};

InterpreterOutcome HeadlessHost::runInterpreter(InterpreterConsole& console) {
  if (visit_ == InterpreterVisit::Detached)
    return posix::runInterpreterWithoutInput(console, environ, termination_);
  SessionEvents events(*this);
  if (const int error = events.failure(); error != 0) return posix::outcomeOf(error);
  const InterpreterOutcome outcome = posix::runInterpreterSession(console, events, environ);
  // The script ran out while the interpreter waited for it: the run ends as at a wait for a key.
  if (outcome == InterpreterOutcome::EndRequested && events.endedScript()) endScript();
  return outcome;
}

void HeadlessHost::snapshot(const std::string& name) {
  if (pixels_.empty()) return;
  if (!writeSnapshot(outputDirectory_, name, Frame{pixels_.data(), text_.data(), {}})) {
    snapshotFailure_ = "cannot write the snapshot " + printableBytes(outputDirectory_ + "/" + name);
    std::fprintf(stderr, "zan-headless: %s\n", snapshotFailure_.c_str());
  }
}

bool HeadlessHost::writeFinalSnapshot() {
  snapshot("final");
  return snapshotFailure_.empty();
}

}  // namespace zan::platform::headless
