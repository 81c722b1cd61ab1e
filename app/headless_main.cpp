// zan-headless: runs the calculator with an in-memory screen, keys from a key script, snapshots.
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "calculator/program.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/runner.h"
#include "platform/posix/descriptor_wait.h"
#include "platform/posix/posix_file_layer.h"
#include "platform/posix/process.h"
#include "platform/posix/termination.h"

int main(int argc, char** argv) {
  zan::platform::posix::ignoreWriteSignals();
  zan::platform::headless::RunnerOptions options;
  switch (zan::platform::headless::parseRunnerArguments(argc, argv, options)) {
    case zan::platform::headless::RunnerCommand::Run:
      break;
    case zan::platform::headless::RunnerCommand::Exit:
      return 0;
    case zan::platform::headless::RunnerCommand::BadUsage:
      return 2;
  }
  auto steps = zan::platform::headless::loadKeyScript(options);
  if (!steps) return 2;
  // Only now: until the script is read nothing needs an orderly end, and a read from a pipe that
  // never ends must stay interruptible.
  const zan::platform::posix::TerminationRequests termination;
  zan::platform::headless::HeadlessHost host(std::move(*steps), options.outputDirectory, &termination,
                                             options.interpreter);
  // A printer that takes nothing must not keep a request to end the program waiting.
  zan::platform::posix::PollWait printerWait(&termination);
  auto files = zan::platform::posix::PosixFileLayer::fromEnvironment(&printerWait);
  const int status = zan::calculator::runCalculator(host, files);
  if (host.scriptEnded()) return 3;
  host.writeFinalSnapshot();
  return status;
}
