// Whether processes still run, read from /proc: for the tests that check a program ends what it
// started.
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace zan::testing {

/// True while process `pid` exists and has not ended (a zombie has ended).
inline bool isRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

/// The processes of process group `group` that have not ended.
inline std::vector<pid_t> livingMembersOfGroup(pid_t group) {
  std::vector<pid_t> members;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t processGroup = 0;
    fields >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z') members.push_back(std::stoi(name));
  }
  return members;
}

/// The members of process group `group` still running once each has had up to `timeout` to end:
/// a process sent SIGKILL is still seen running until the kernel has finished it, which on a
/// busy machine can be after the program that killed it has ended. The default is long enough for
/// any process on a loaded machine; reaching it means a hang.
inline std::vector<pid_t> membersOfGroupStillRunning(
    pid_t group, std::chrono::steady_clock::duration timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const pid_t member : livingMembersOfGroup(group)) {
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, member, 0));
    if (ended < 0) continue;  // gone already
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd exit{ended, POLLIN, 0};
    ::poll(&exit, 1, static_cast<int>(std::max<long long>(left, 0)));
    ::close(ended);
  }
  return livingMembersOfGroup(group);
}

}  // namespace zan::testing
