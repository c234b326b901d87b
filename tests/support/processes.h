#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorantis::test_support {

/// A process as /proc shows it.
struct ProcessInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = '?';  // 'Z' for a zombie
};

/// The process `pid` as /proc shows it; nothing once it has gone (a zombie has not).
inline std::optional<ProcessInfo> ReadProcess(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // "pid (name) state parent group ...": the name may hold anything, even ") ".
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  ProcessInfo info;
  info.pid = pid;
  fields >> info.state >> info.parent >> info.group;
  if (!fields) return std::nullopt;
  return info;
}

/// Every process of the system that could be read.
inline std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (auto info = ReadProcess(std::stoi(name))) processes.push_back(*info);
  }
  return processes;
}

/// The process groups of the children of `parent` that have a group of their own. A child
/// caught between its start and its move into its own group is still in the parent's group,
/// which holds the test itself: counted, it would look like a process left running.
inline std::vector<pid_t> ChildGroups(pid_t parent) {
  const pid_t parentGroup = ::getpgid(parent);
  std::vector<pid_t> groups;
  for (const ProcessInfo& p : ListProcesses())
    if (p.parent == parent && p.group != parentGroup) groups.push_back(p.group);
  return groups;
}

/// Waits up to five seconds until no live process (a zombie is not) is `picked`; returns the
/// process ids of those still alive then.
template <typename Pick>
std::vector<pid_t> LiveProcesses(Pick picked) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::vector<pid_t> alive;
    for (const ProcessInfo& p : ListProcesses())
      if (p.state != 'Z' && picked(p)) alive.push_back(p.pid);
    if (alive.empty() || std::chrono::steady_clock::now() > deadline) return alive;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

/// The live processes of `groups`, once they have had five seconds to go.
inline std::vector<pid_t> LiveMembers(const std::vector<pid_t>& groups) {
  return LiveProcesses([&](const ProcessInfo& p) {
    return std::find(groups.begin(), groups.end(), p.group) != groups.end();
  });
}

/// Those of `pids` that still live, once they have had five seconds to go.
inline std::vector<pid_t> LiveOnes(const std::vector<pid_t>& pids) {
  return LiveProcesses([&](const ProcessInfo& p) {
    return std::find(pids.begin(), pids.end(), p.pid) != pids.end();
  });
}

}  // namespace vorantis::test_support
