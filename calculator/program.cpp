// Owns the run's services and runs the screen flow inside the end sequence.
#include "calculator/program.h"

#include "console/display.h"
#include "console/keyboard.h"
#include "console/run_time_error.h"

namespace zan::calculator {

int runCalculator(platform::Host& host) {
  console::Display display(host);
  console::Keyboard keyboard(host, display);
  try {
    display.setMode();
    while (keyboard.pollKey().empty()) keyboard.awaitKeyEvent();
  } catch (const console::ProgramEnd&) {
    return 0;
  }
  return 0;
}

}  // namespace zan::calculator
