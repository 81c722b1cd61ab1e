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
  zan::platform::ignoreWriteSignals();
  zan::platform::RunnerOptions options;
  switch (zan::platform::parseRunnerArguments(argc, argv, options)) {
    case zan::platform::RunnerCommand::Run:
      break;
    case zan::platform::RunnerCommand::Exit:
      return 0;
    case zan::platform::RunnerCommand::BadUsage:
      return 2;
  }
  auto steps = zan::platform::loadKeyScript(options);
  if (!steps) return 2;
  // Only now: until the script is read nothing needs an orderly end, and a read from a pipe that
  // never ends must stay interruptible.
  const zan::platform::TerminationRequests termination;
  zan::platform::HeadlessHost host(std::move(*steps), options.outputDirectory, &termination);
  // A printer that takes nothing must not keep a request to end the program waiting.
  zan::platform::PollWait printerWait(&termination);
  auto files = zan::platform::PosixFileLayer::fromEnvironment(&printerWait);
  const int status = zan::calculator::runCalculator(host, files);
  if (host.scriptEnded()) return 3;
  host.writeFinalSnapshot();
  return status;
}
