// Running the interpreter on the calculator's screen and taking the screen back afterwards.
#include "console/command_shell.h"

#include "console/run_time_error.h"
#include "console/teletype.h"

namespace zan::console {

namespace {

// Shows the interpreter's output at the display's cursor, with the cursor marked while it waits.
class ScreenConsole : public platform::InterpreterConsole {
 public:
  explicit ScreenConsole(Display& display) : display_(display), teletype_(display) {}

  void show(std::string_view bytes) override { teletype_.write(bytes); }
  void beforeWait() override {
    // After a character in column 80 the cursor stands at 81, which is no cell, so the mark goes
    // on column 80 while the display's own cursor stays at 81.
    const int column =
        display_.cursorColumn() > Display::kColumns ? Display::kColumns : display_.cursorColumn();
    display_.showTextCursor(display_.cursorRow(), column, true, kCursorColor);
    // Drawing reaches the host only through this call, so output and cursor mark must be handed
    // over before the wait begins.
    display_.present();
  }
  void afterWait() override { display_.hideTextCursor(); }

 private:
  static constexpr uint8_t kCursorColor = 7;
  Display& display_;
  Teletype teletype_;
};

}  // namespace

CommandShell::CommandShell(platform::Host& host, Display& display, Keyboard& keyboard)
    : host_(host), display_(display), keyboard_(keyboard) {}

void CommandShell::openCommandShell(std::source_location where) {
  keyboard_.takeArrivedEvents();
  // Made anew for each run, so no teletype state carries over from an earlier shell.
  ScreenConsole console(display_);
  const platform::InterpreterOutcome outcome = host_.runInterpreter(console);
  // Done before the outcome is looked at, so it also precedes an error or the program's end.
  if (display_.cursorRow() == Display::kRows) display_.endLine();
  switch (outcome) {
    case platform::InterpreterOutcome::Exited:
      return;
    case platform::InterpreterOutcome::OutOfMemory:
      // Must not return, or control would run on into the next case.
      raiseRunTimeError(error::kOutOfMemory, where);
    case platform::InterpreterOutcome::CannotStart:
      raiseRunTimeError(error::kIllegalFunctionCall, where);
    case platform::InterpreterOutcome::EndRequested:
      endProgram();
  }
}

}  // namespace zan::console
