// A host for unit tests: key events come from a list, presents and beeps are counted, standard
// output is collected. When the list runs out while the program waits, KeysExhausted is thrown.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace zan::testing {

struct KeysExhausted {};

class FakeHost : public platform::Host {
 public:
  void present(const platform::Frame&, int, int) override { ++presents; }
  std::optional<platform::KeyEvent> nextKeyEvent(bool wait) override {
    if (!wait) {
      if (!arrived.empty()) {
        auto event = arrived.front();
        arrived.pop_front();
        return event;
      }
      return std::nullopt;
    }
    ++waits;
    if (events.empty()) throw KeysExhausted{};
    auto event = events.front();
    events.pop_front();
    return event;
  }
  void beep() override { ++beeps; }
  void writeStandardOutput(std::string_view bytes) override { standardOutput += bytes; }
  bool consoleIsInteractive() const override { return interactive; }
  bool screenIsConsole() const override { return screenConsole; }
  platform::InterpreterOutcome runInterpreter(platform::InterpreterConsole& console) override {
    ++interpreterRuns;
    return interpreter ? interpreter(console) : platform::InterpreterOutcome::CannotStart;
  }

  /// Queues a press of a character key (delivered when the program waits).
  void typeCharacter(uint8_t code) { events.push_back(press(platform::Keystroke{false, code})); }
  /// Queues each byte of `text` as a character key press.
  void type(std::string_view text) {
    for (const char c : text) typeCharacter(static_cast<uint8_t>(c));
  }
  /// Queues a press of an extended key.
  void typeExtended(uint8_t scanCode) { events.push_back(press(platform::Keystroke{true, scanCode})); }

  static platform::KeyEvent press(std::optional<platform::Keystroke> keystroke) {
    return {platform::KeyEvent::Kind::Press, keystroke};
  }

  /// Events delivered one per wait, in order.
  std::deque<platform::KeyEvent> events;
  /// Events that count as already arrived (typed ahead), delivered without waiting.
  std::deque<platform::KeyEvent> arrived;
  int presents = 0;
  int waits = 0;
  int beeps = 0;
  std::string standardOutput;
  /// What the interpreter does when it runs; unset, it cannot be started.
  std::function<platform::InterpreterOutcome(platform::InterpreterConsole&)> interpreter;
  int interpreterRuns = 0;
  bool interactive = false;
  bool screenConsole = false;
};

}  // namespace zan::testing
