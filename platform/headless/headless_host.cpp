// Plays a key script as a person would type it: one press each time the program waits.
#include "platform/headless/headless_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/headless/snapshot.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/write_all.h"
#include "platform/raster_fit.h"

extern char** environ;

namespace zan::platform::headless {

HeadlessHost::HeadlessHost(KeyScript script, std::string outputDirectory,
                           const posix::TerminationRequests* termination)
    : script_(std::move(script)), outputDirectory_(std::move(outputDirectory)), termination_(termination) {}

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
    if (!scriptEnded_) {
      writeFinalSnapshot();
      std::fputs("zan-headless: key script ended\n", stderr);
      scriptEnded_ = true;
    }
    return KeyEvent{KeyEvent::Kind::Close, std::nullopt};
  }
  return step->event;
}

void HeadlessHost::writeStandardOutput(std::string_view bytes) {
  // Nothing is done about a refusal: the run goes on, as it would with a full terminal.
  posix::writeAll(STDOUT_FILENO, bytes);
}

InterpreterOutcome HeadlessHost::runInterpreter(InterpreterConsole& console) {
  return posix::runInterpreterWithoutInput(console, environ, termination_);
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
