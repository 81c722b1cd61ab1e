// The run-time error report, the break message and the end sequence every way out shares.
#include "console/end_sequence.h"

#include "console/teletype.h"

namespace zan::console {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kExitQuit = 0;
constexpr int kExitRunTimeError = 1;
constexpr int kExitBreak = 130;

// The fixed pause before the key prompt waits: a number of turns, not a time.
void countdownPause() {
  for (volatile int turns = 200 * 1000; turns > 0;) turns = turns - 1;
}

}  // namespace

std::string runTimeErrorReport(int code, const std::string& location) {
  std::string report(kLineEnd);
  report += errorMessage(code);
  report += " in ";
  report += "module ";
  report += "ZAN     ";
  report += " at address ";
  report += location;
  report += kLineEnd;
  return report;
}

void writeConsole(platform::Host& host, Display& display, std::string_view bytes) {
  if (host.screenIsConsole()) {
    Teletype(display).write(bytes);
  } else {
    host.writeStandardOutput(bytes);
  }
}

int runEndSequence(const ProgramEnd& end, platform::Host& host, Display& display, Keyboard& keyboard,
                   const std::function<void()>& closeChannels) {
  const bool failed = end.reason != ProgramEnd::Reason::Quit;
  if (end.reason == ProgramEnd::Reason::RunTimeError) {
    writeConsole(host, display, runTimeErrorReport(end.errorCode, end.location));
  } else if (end.reason == ProgramEnd::Reason::Break) {
    keyboard.discardTypeAhead();
    writeConsole(host, display, "*Break*");
  }
  if (closeChannels) closeChannels();
  if (failed && host.consoleIsInteractive()) {
    writeConsole(host, display, std::string(kLineEnd) + "Hit any key to return to system");
    countdownPause();
    keyboard.discardTypeAhead();
    // A request to end (Close) ends the wait as a key would.
    while (!keyboard.closed() && !keyboard.takeKeystroke()) keyboard.waitForEvent();
    writeConsole(host, display, kLineEnd);
  }
  display.present();
  switch (end.reason) {
    case ProgramEnd::Reason::Quit:
      return kExitQuit;
    case ProgramEnd::Reason::RunTimeError:
      return kExitRunTimeError;
    case ProgramEnd::Reason::Break:
      return kExitBreak;
  }
  return kExitRunTimeError;
}

}  // namespace zan::console
