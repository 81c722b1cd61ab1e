// The command interpreter: which program is chosen, and running one for real.
#include "platform/posix/interpreter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace zan::platform::posix {
namespace {

// Checks how chooseInterpreter picks a program from an environment, and runs small shell scripts
// through runInterpreterWithoutInput and InterpreterProcess. Environment turns strings into the
// null-terminated pointer array those calls take, and must outlive their use of it. Script writes
// an executable file whose path is handed over as COMSPEC, and CollectingConsole gathers what is
// shown for comparison.
struct Environment {
  explicit Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {
    // The pointers are taken from the member strings after the move, since a short string may keep
    // its characters inside the object. Changing entries_ later, or copying the whole object,
    // would leave them pointing to the wrong place.
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

TEST(InterpreterTest, ChoosesTheFirstExactComspecEntry) {
  struct stat info {};
  // The expected fallback depends on whether the machine running the test has this file.
  const bool commandCom = ::stat("/COMMAND.COM", &info) == 0;
  struct Case {
    std::vector<std::string> entries;
    std::string expected;
  };
  // The name must match in case and in full, and the first match wins. An empty COMSPEC is still a
  // match and gives an empty name. Without one the order is /COMMAND.COM, then SHELL, then
  // /bin/sh.
  const std::vector<Case> cases = {
      {{"PATH=/bin", "COMSPEC=/opt/first", "COMSPEC=/opt/second"}, "/opt/first"},
      {{"comspec=/lower", "COMSPECX=/longer", "SHELL=/bin/bash"}, commandCom ? "/COMMAND.COM" : "/bin/bash"},
      {{"COMSPEC="}, ""},
      {{}, commandCom ? "/COMMAND.COM" : "/bin/sh"},
  };
  for (const auto& c : cases) {
    Environment environment(c.entries);
    EXPECT_EQ(chooseInterpreter(environment.get()), c.expected);
  }
}

class CollectingConsole : public InterpreterConsole {
 public:
  void show(std::string_view bytes) override { output += bytes; }
  void beforeWait() override { ++waits; }
  void afterWait() override {}
  std::string output;
  int waits = 0;
};

// A shell script of `body`, in a scratch directory of its own.
struct Script {
  explicit Script(const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
  }
  // Must stay above path, which is built from it; both exist before the constructor body writes
  // the file.
  testing::ScratchDirectory directory{"zan-interpreter"};
  std::string path = (directory.path() / "script").string();
};

TEST(InterpreterTest, RunsTheProgramAndShowsItsOutput) {
  // The script must see TERM as dumb although xterm is passed in, and its read must fail at once
  // instead of waiting for input.
  const Script script("echo \"hello from $TERM\"\nread line || echo no-input\n");
  Environment environment({"COMSPEC=" + script.path, "TERM=xterm"});
  CollectingConsole console;
  EXPECT_EQ(runInterpreterWithoutInput(console, environment.get()), InterpreterOutcome::Exited);
  EXPECT_EQ(console.output, "hello from dumb\nno-input\n");
  EXPECT_GT(console.waits, 0);
}

TEST(InterpreterTest, ItsExitIsTheEndAndWhatItWroteBeforeIsShown) {
  // The job holds the output open long after the interpreter has gone; its later output is not shown.
  const Script script("(sleep 30; echo late) &\necho $! > \"$(dirname \"$0\")/job\"\necho started\n");
  const std::string job = (script.directory.path() / "job").string();
  Environment environment({"COMSPEC=" + script.path});
  CollectingConsole console;
  EXPECT_EQ(runInterpreterWithoutInput(console, environment.get()), InterpreterOutcome::Exited);
  EXPECT_EQ(console.output, "started\n");
  pid_t jobPid = 0;
  std::ifstream(job) >> jobPid;
  ASSERT_GT(jobPid, 0);
  // Signal 0 delivers nothing and only tells whether the process exists.
  EXPECT_EQ(::kill(jobPid, 0), 0) << "the run waited for the job";
  // The job and its sleep, in the interpreter's group.
  const pid_t group = ::getpgid(jobPid);
  // A negative number addresses a whole process group. The check matters because -1 would mean
  // every process that may be signalled.
  if (group > 1) ::kill(-group, SIGKILL);
}

TEST(InterpreterTest, AMissingProgramCannotStart) {
  for (const std::string program : {"/no/such/interpreter", "/", ""}) {
    Environment environment({"COMSPEC=" + program});
    CollectingConsole console;
    EXPECT_EQ(runInterpreterWithoutInput(console, environment.get()), InterpreterOutcome::CannotStart)
        << program;
    EXPECT_EQ(console.output, "");
  }
}

TEST(InterpreterTest, OnAPseudoTerminalTheKeysReachIt) {
  const Script script("read line\necho \"got $line\"\n");
  Environment environment({"COMSPEC=" + script.path});
  InterpreterProcess process;
  // Exited is also what start returns on success; the script is still running at this point.
  ASSERT_EQ(process.start(chooseInterpreter(environment.get()), environment.get(),
                          InterpreterProcess::Io::PseudoTerminal),
            InterpreterOutcome::Exited);
  // Enter sends a carriage return, which the terminal turns into the newline that ends the
  // script's read.
  ASSERT_EQ(::write(process.inputFd(), "abc\r", 4), 4);
  std::string output;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(process.outputFd(), buffer, sizeof buffer);
    // On Linux, reading a pseudo-terminal whose other side is closed fails with EIO instead of
    // returning 0, so both count as the end.
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  process.wait();
  // Searched for, not compared, because the terminal also echoes the keys and changes line ends.
  EXPECT_NE(output.find("got abc"), std::string::npos) << output;
}

}  // namespace
}  // namespace zan::platform::posix

namespace zan::platform::posix {
namespace {

TEST(InterpreterTest, TerminateEndsEvenAProgramThatIgnoresTheHangUp) {
  const Script script("trap '' HUP\necho ready\nsleep 100\n");
  Environment environment({"COMSPEC=" + script.path});
  InterpreterProcess process;
  ASSERT_EQ(process.start(chooseInterpreter(environment.get()), environment.get(),
                          InterpreterProcess::Io::PseudoTerminal),
            InterpreterOutcome::Exited);
  char buffer[64];
  ASSERT_GT(::read(process.outputFd(), buffer, sizeof buffer), 0);  // it has set its trap
  // The sleep inherits the ignored signal from the shell, so a hang-up alone would leave both
  // running for up to 100 seconds.
  process.terminate();
  EXPECT_EQ(process.outputFd(), -1);
}

}  // namespace
}  // namespace zan::platform::posix
