#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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

/// The process `pid` as /proc shows it; nothing once it has gone (a zombie has not). Read with
/// plain system calls: a process may end at any moment between them, and every error of any
/// of them means that it has gone.
inline std::optional<ProcessInfo> ReadProcess(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];  // more than the fields up to the group ever take
  const ssize_t count = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (count <= 0) return std::nullopt;
  buffer[count] = '\0';
  // "pid (name) state parent group ...": the name may hold anything, even ") ".
  const char* close = std::strrchr(buffer, ')');
  ProcessInfo info;
  info.pid = pid;
  if (!close || std::sscanf(close + 1, " %c %d %d", &info.state, &info.parent, &info.group) != 3)
    return std::nullopt;
  return info;
}

/// Every process of the system that could be read; one that ends meanwhile is left out.
inline std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> processes;
  DIR* proc = ::opendir("/proc");
  if (!proc) return processes;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    if (auto info = ReadProcess(std::atoi(entry->d_name))) processes.push_back(*info);
  }
  ::closedir(proc);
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

// A process killed on a loaded machine may take a while to be scheduled and end; the wait only
// runs out when the check fails anyway.
inline constexpr std::chrono::seconds kTimeToGo{30};

/// Waits up to kTimeToGo until `alive` (the live processes among those of interest) is empty;
/// returns what it held last.
template <typename Alive>
std::vector<pid_t> WaitUntilGone(Alive alive) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeToGo;
  for (;;) {
    std::vector<pid_t> left = alive();
    if (left.empty() || std::chrono::steady_clock::now() > deadline) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

/// The live processes (a zombie is not) of `groups`, once they have had kTimeToGo to go.
inline std::vector<pid_t> LiveMembers(const std::vector<pid_t>& groups) {
  return WaitUntilGone([&] {
    std::vector<pid_t> alive;
    for (const ProcessInfo& p : ListProcesses())
      if (p.state != 'Z' && std::find(groups.begin(), groups.end(), p.group) != groups.end())
        alive.push_back(p.pid);
    return alive;
  });
}

/// Those of `pids` that still live (a zombie does not), once they have had kTimeToGo to go.
/// Only these processes are read.
inline std::vector<pid_t> LiveOnes(const std::vector<pid_t>& pids) {
  return WaitUntilGone([&] {
    std::vector<pid_t> alive;
    for (pid_t pid : pids) {
      const auto process = ReadProcess(pid);
      if (process && process->state != 'Z') alive.push_back(pid);
    }
    return alive;
  });
}

}  // namespace vorantis::test_support
