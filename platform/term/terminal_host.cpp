// The terminal host: probe, draw, read keys, and one wait on the terminal, its resizes, the signals
// and the waker.
#include "platform/term/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/posix/captured_output.h"
#include "platform/posix/termination.h"
#include "platform/posix/write_all.h"
#include "platform/term/color_depth.h"
#include "platform/term/key_decoder.h"
#include "platform/term/keyboard_modes.h"
#include "platform/term/linux_console.h"
#include "platform/term/screen_painter.h"
#include "platform/term/terminal_answers.h"
#include "platform/term/terminal_colors.h"

namespace zan::platform::term {

namespace {

// Entered once the probe has told which keyboard protocol to ask for: the alternate screen, the
// cursor hidden until a frame places it, no line wrap at the right margin, and focus reports, as
// the screen may have been drawn over while another window had the focus.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1004h";
constexpr std::string_view kLeaveScreen = "\x1b[?1004l\x1b[?7h\x1b[2J\x1b[?1049l";
// Ctrl+L, the redraw key of full-screen programs.
constexpr Keystroke kRedrawKey{false, 0x0C};

constexpr std::chrono::milliseconds kProbeTimeout{1000};
// The failed prints whose reasons are kept for the end: the latest ones.
constexpr size_t kHeldPrinterFailures = 16;

// Leaving the lines: the answer's line ended, so the shell's prompt starts a line of its own.
constexpr std::string_view kLeaveLines = "\r\n";

// Asks the terminal what it can do; the keys typed meanwhile go to `keys`.
TerminalAnswers probe(TerminalMode& mode, KeyDecoder& decoder, std::vector<KeyEvent>& keys) {
  TerminalAnswers answers;
  if (!mode.write(probeQueries())) return answers;
  const auto deadline = std::chrono::steady_clock::now() + kProbeTimeout;
  while (!answers.deviceAttributes) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd ready{mode.fd(), POLLIN, 0};
    const int got = ::poll(&ready, 1, static_cast<int>(left));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || (ready.revents & POLLIN) == 0) break;
    char buffer[1024];
    const ssize_t read = ::read(mode.fd(), buffer, sizeof buffer);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    for (const KeyEvent& event : decoder.feed(std::string_view(buffer, static_cast<size_t>(read)))) {
      if (keys.size() < kMaxTypedAhead) keys.push_back(event);
    }
    for (const TerminalReply& reply : decoder.takeReplies()) noteReply(reply, answers);
  }
  return answers;
}

// The keyboard modes: the kitty protocol where it answered, else Alt as an Escape prefix and
// modifyOtherKeys (terminals without them ignore the requests).
std::string enterSequence(bool kittyKeys) {
  // The keyboard request follows the switch to the alternate screen because the kitty protocol
  // keeps separate keyboard modes for the main and the alternate screen.
  return std::string(kEnterScreen) +
         (kittyKeys ? std::string(kKittyKeyboardPush)
                    : std::string(kMetaSendsEscapeOn) + std::string(kModifyOtherKeysOn)) +
         "\x1b[2J";
}

// The Linux console ignores DECSCUSR, so its own cursor type is put back too.
std::string leaveSequence(bool kittyKeys, bool linuxConsole) {
  // Undoes enterSequence in reverse: the keyboard modes go first, while the alternate screen they
  // were set on is still shown.
  return (kittyKeys ? std::string(kKittyKeyboardPop)
                    : std::string(kModifyOtherKeysOff) + std::string(kMetaSendsEscapeOff)) +
         (linuxConsole ? std::string(kConsoleDefaultCursor) : std::string()) + std::string(kLeaveScreen);
}

// Ctrl+C (a byte in raw mode) or the kitty protocol's Ctrl+Break.
bool isBreak(const KeyEvent& event) {
  return event.kind == KeyEvent::Kind::Break || (event.kind == KeyEvent::Kind::Press && event.keystroke &&
                                                 *event.keystroke == Keystroke{false, kCtrlC});
}

}  // namespace

TerminalHost::TerminalHost(const posix::TerminationRequests* termination, TerminalOptions options)
    : ScreenHost(termination),
      lines_(options.graphics == Graphics::Lines ||
             (options.graphics == Graphics::Auto && plainTerminalFromEnvironment())),
      mode_(lines_ ? std::string() : std::string("\x1b[?1049h\x1b[?25l"),
            std::string(lines_ ? kLeaveLines : kLeaveScreen), lines_) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_.reset(ends[0]);
    wakeWrite_.reset(ends[1]);
  }
  mode_.watchEnd(termination != nullptr ? termination->wakeFd() : -1);
  if (lines_) {
    // Nothing to ask a terminal that knows no questions.
    graphics_ = Graphics::Lines;
    painter_ = makePainter(graphics_, ColorDepth::Ansi16, BlockShapes::HalfBlocks, TerminalGeometry{});
    return;
  }
  std::vector<KeyEvent> typed;
  const TerminalAnswers answers = probe(mode_, decoder_, typed);
  for (const KeyEvent& event : typed) queueKey(event);
  if (options.graphics == Graphics::Auto && !answers.deviceAttributes && !terminfoPlacesCursor()) {
    // Silent, and no way to place the cursor: lines, and no more escape sequences.
    mode_.write(kLeaveScreen);
    mode_.makePlain(std::string(kLeaveLines));
    lines_ = true;
    graphics_ = Graphics::Lines;
    painter_ = makePainter(graphics_, ColorDepth::Ansi16, BlockShapes::HalfBlocks, TerminalGeometry{});
    return;
  }
  const bool linuxConsole = linuxConsoleFromEnvironment();
  mode_.setEnter(enterSequence(answers.kittyKeyboard));
  mode_.setLeave(leaveSequence(answers.kittyKeyboard, linuxConsole));
  mode_.write(enterSequence(answers.kittyKeyboard));
  size_ = mode_.size();
  TerminalGeometry geometry{size_.columns,        size_.rows,          answers.areaWidthPx,
                            answers.areaHeightPx, answers.cellWidthPx, answers.cellHeightPx};
  if (!areaPlausible(geometry)) {
    geometry.areaWidthPx = size_.widthPx;
    geometry.areaHeightPx = size_.heightPx;
  }
  geometry.sixelWidthPx = answers.sixelWidthPx;
  geometry.sixelHeightPx = answers.sixelHeightPx;
  completeCellSize(geometry);
  cellWidthPx_ = geometry.cellWidthPx;
  cellHeightPx_ = geometry.cellHeightPx;
  sixelWidthPx_ = geometry.sixelWidthPx;
  sixelHeightPx_ = geometry.sixelHeightPx;
  graphics_ = chooseGraphics(options.graphics, answers, geometry);
  TerminalIdentity identity = terminalIdentityFromEnvironment();
  identity.linuxConsole = linuxConsole;
  painter_ = makePainter(graphics_, colorDepthFromEnvironment(),
                         chooseBlockShapes(options.cells, identity, answers), geometry);
}

// Defined here because the header only declares ScreenPainter, and the unique_ptr needs the whole
// type to delete it.
TerminalHost::~TerminalHost() = default;

bool TerminalHost::fits() const {
  return size_.columns >= painter_->columnsNeeded() && size_.rows >= painter_->rowsNeeded();
}

void TerminalHost::drawWhole() {
  if (lines_) {
    // Lines are never cleared: what was written stays written, and the answer's line is redrawn.
    painter_->reset(0, 0);
    if (frame_.pixels != nullptr) mode_.write(painter_->paint(frame_, 0, kRasterHeight - 1));
    return;
  }
  if (!fits()) {
    // Quirk-free plain text: the terminal is too small for the screen, so say so and wait.
    char request[160];
    std::snprintf(
        request, sizeof request,
        "\x1b[0m\x1b[2J\x1b[H\x1b[?25lPlease enlarge the terminal to at least %d x %d (it is %d x %d).",
        painter_->columnsNeeded(), painter_->rowsNeeded(), size_.columns, size_.rows);
    mode_.write(request);
    if (breakPrompted_) mode_.write("\r\n*Break*: press any key to return to the system.");
    return;
  }
  painter_->reset((size_.rows - painter_->rowsNeeded()) / 2, (size_.columns - painter_->columnsNeeded()) / 2);
  std::string bytes = "\x1b[0m\x1b[2J";
  if (frame_.pixels != nullptr) bytes += painter_->paint(frame_, 0, kRasterHeight - 1);
  mode_.write(bytes);
}

void TerminalHost::present(const Frame& frame, int firstRow, int lastRow) {
  const bool first = frame_.pixels == nullptr;
  // Kept even when the terminal is too small, so that drawWhole can show the latest frame once it
  // has been enlarged.
  frame_ = frame;
  // The first frame is drawn whole whatever rows were named, since nothing of the picture is on
  // the screen yet.
  if (first) {
    drawWhole();
    return;
  }
  if (!fits()) return;
  mode_.write(painter_->paint(frame, firstRow, lastRow));
}

void TerminalHost::handleRedraw() {
  if (mode_.takeRedrawRequest()) redrawWhole();
}

void TerminalHost::redrawWhole() {
  size_ = mode_.size();
  // The cell size stays the probe's; the picture's scale and place follow the new size.
  painter_->fit({size_.columns, size_.rows, size_.widthPx, size_.heightPx, cellWidthPx_, cellHeightPx_,
                 sixelWidthPx_, sixelHeightPx_});
  drawWhole();
  if (!fits()) return;
  for (const KeyEvent& event : keptBack_) queueKey(event);
  keptBack_.clear();
}

void TerminalHost::takeTyped(const KeyEvent& event) {
  if (keptBack_.empty() && queuedKeys() == 0) overflowRung_ = false;
  if (!fits() && !breaking_ && isBreak(event)) {
    // The end must come at any size: the break is acted on now, and what it discards goes with it.
    keptBack_.clear();
    breaking_ = true;
    // Ctrl+C too, as a key: the intro, which no break ends, is left by it, and the next answer
    // acts on the break.
    queueKey(KeyEvent{KeyEvent::Kind::Break, std::nullopt});
    queueKey(KeyEvent{KeyEvent::Kind::Press, Keystroke{false, kCtrlC}});
    return;
  }
  if (keptBack_.size() + queuedKeys() >= kMaxTypedAhead) {
    if (!overflowRung_) beep();
    overflowRung_ = true;
    return;
  }
  // While the terminal is too small the keys wait: nothing typed then is acted on in the old size.
  if (!fits() && !breaking_) {
    keptBack_.push_back(event);
  } else {
    queueKey(event);
  }
}

void TerminalHost::readInput() {
  char buffer[4096];
  const ssize_t got = ::read(mode_.fd(), buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    // The terminal has hung up: there is nobody left to show anything to.
    requestEnd();
    return;
  }
  bool redraw = false;
  for (const KeyEvent& event : decoder_.feed(std::string_view(buffer, static_cast<size_t>(got)))) {
    if (event.kind == KeyEvent::Kind::Press && event.keystroke == kRedrawKey) {
      redraw = true;
    } else {
      takeTyped(event);
    }
  }
  for (const TerminalReply& reply : decoder_.takeReplies()) redraw = redraw || isFocusIn(reply);
  // Whatever wrote over the screen meanwhile is gone with it.
  if (redraw) redrawWhole();
}

void TerminalHost::waitForEvents(std::optional<std::chrono::milliseconds> timeout) {
  // The screen is complete once the calculator waits: the lines written now are all of it.
  if (const std::string settled = painter_->settle(); !settled.empty()) mode_.write(settled);
  if (breaking_ && !breakPrompted_ && !fits()) {
    // The break has been acted on and the end waits for its key: the screen that says so cannot
    // be shown, so the request says it.
    breakPrompted_ = true;
    drawWhole();
  }
  const posix::TerminationRequests* requests = termination();
  pollfd watched[4] = {{mode_.fd(), POLLIN, 0},
                       {mode_.redrawFd(), POLLIN, 0},
                       {requests != nullptr ? requests->wakeFd() : -1, POLLIN, 0},
                       {wakeRead_.get(), POLLIN, 0}};
  std::optional<std::chrono::milliseconds> limit = timeout;
  const bool escapeHeld = decoder_.pending();
  constexpr std::chrono::milliseconds kEscapePause{kEscapeTimeoutMs};
  if (escapeHeld && (!limit || *limit > kEscapePause)) limit = kEscapePause;
  const int got = ::poll(watched, 4, limit ? static_cast<int>(limit->count()) : -1);
  if (got < 0) return;  // a signal: its flag is looked at by the caller
  if (got == 0) {
    if (escapeHeld) {
      for (const KeyEvent& event : decoder_.flush()) takeTyped(event);
    }
    return;
  }
  if (watched[1].revents != 0) handleRedraw();
  if (watched[2].revents != 0) noticeTermination();
  if (watched[0].revents != 0) readInput();
  if (watched[3].revents != 0) {
    char drained[64];
    while (::read(wakeRead_.get(), drained, sizeof drained) > 0) {
    }
  }
}

bool TerminalHost::handleArrivedEvent() {
  // A terminal that has hung up reads as ready for ever.
  if (endRequested()) return false;
  pollfd ready{mode_.fd(), POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return false;
  readInput();
  return true;
}

std::function<void()> TerminalHost::waker() {
  const int fd = wakeWrite_.get();
  return [fd] {
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = ::write(fd, &byte, 1);
  };
}

TerminalHost::HeldMessages::~HeldMessages() {
  for (const std::string& line : lines_) posix::writeAll(STDERR_FILENO, line);
}

void TerminalHost::HeldMessages::add(std::string line) {
  if (line.empty()) return;
  if (lines_.size() == kHeldPrinterFailures) lines_.erase(lines_.begin());
  lines_.push_back(std::move(line));
}

void TerminalHost::printerSaid(std::string_view said, bool failed) {
  if (failed) heldMessages_.add(posix::printerFailureLine(said));
}

void TerminalHost::beep() {
  mode_.write("\a");
}

}  // namespace zan::platform::term
