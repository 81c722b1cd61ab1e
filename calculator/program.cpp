// Owns the run's services and runs the screen flow inside the end sequence.
#include "calculator/program.h"

#include <new>
#include <source_location>

#include "calculator/empire_figures.h"
#include "calculator/screen_flow.h"
#include "console/command_shell.h"
#include "console/display.h"
#include "console/end_sequence.h"
#include "console/keyboard.h"
#include "console/line_drawing.h"
#include "console/line_entry.h"
#include "console/output_channels.h"
#include "console/random_generator.h"
#include "console/run_time_error.h"

namespace zan::calculator {

int runCalculator(platform::Host& host, platform::FileLayer& files) {
  console::Display display(host);
  console::Keyboard keyboard(host, display);
  console::LineEntry lineEntry(display, keyboard);
  console::Graphics graphics(display);
  console::RandomGenerator generator;
  console::OutputChannels channels(files);
  console::CommandShell shell(host, display, keyboard);
  EmpireFigures figures;
  ScreenFlow flow({display, keyboard, lineEntry, graphics, generator, channels, shell}, figures);
  const auto endWith = [&](const console::ProgramEnd& end) {
    return console::runEndSequence(end, host, display, keyboard, [&channels] { channels.closeAll(); });
  };
  try {
    flow.run();
  } catch (const console::ProgramEnd& end) {
    return endWith(end);
  } catch (const std::bad_alloc&) {
    // The machine ran out of memory somewhere inside the flow: end as the old run-time did.
    return endWith({console::ProgramEnd::Reason::RunTimeError, console::error::kOutOfMemory,
                    console::callSiteLocation(std::source_location::current())});
  }
}

}  // namespace zan::calculator
