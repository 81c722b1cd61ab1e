// Key events into the type-ahead buffer, press counting for waitForKeyPress, and break requests.
#include "console/keyboard.h"

#include "console/run_time_error.h"

namespace zan::console {

Keyboard::Keyboard(platform::Host& host, Display& display) : host_(host), display_(display) {}

void Keyboard::accept(const platform::KeyEvent& event) {
  using Kind = platform::KeyEvent::Kind;
  switch (event.kind) {
    case Kind::Close:
      // Recorded: the program ends at its next wait, never in the middle of a poll.
      closed_ = true;
      return;
    case Kind::Break:
      ++presses_;
      breakPending_ = true;
      return;
    case Kind::Press:
      ++presses_;
      break;
    case Kind::Text:
      break;
  }
  if (event.keystroke) buffer_.push_back(*event.keystroke);
}

void Keyboard::takeArrivedEvents() {
  // A closed window reports its close at every call: once is enough.
  while (!closed_) {
    const auto event = host_.nextKeyEvent(false);
    if (!event) return;
    accept(*event);
  }
}

void Keyboard::waitForEvent() {
  display_.present();
  if (auto event = host_.nextKeyEvent(true)) accept(*event);
}

void Keyboard::awaitKeyEvent() {
  if (closed_) endProgram();
  waitForEvent();
  if (closed_) endProgram();
}

std::optional<Keystroke> Keyboard::takeKeystroke() {
  takeArrivedEvents();
  if (buffer_.empty()) return std::nullopt;
  const Keystroke keystroke = buffer_.front();
  buffer_.pop_front();
  return keystroke;
}

std::string Keyboard::pollKey() {
  const auto keystroke = takeKeystroke();
  if (!keystroke) return {};
  if (!keystroke->extended) return std::string(1, static_cast<char>(keystroke->code));
  return std::string{'\0', static_cast<char>(keystroke->code)};
}

// Quirk: The save confirmation's key is not consumed
// Counts presses only: the key stays in the type-ahead buffer.
void Keyboard::waitForKeyPress() {
  takeArrivedEvents();
  const uint64_t before = presses_;
  while (presses_ == before) awaitKeyEvent();
}

void Keyboard::discardTypeAhead() {
  takeArrivedEvents();
  buffer_.clear();
}

}  // namespace zan::console
