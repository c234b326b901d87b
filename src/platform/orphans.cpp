#include "platform/orphans.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/files.h"
#include "platform/termination.h"

namespace vorantis {

namespace {

// The process group and the parent of `pid`, from /proc/<pid>/stat ("pid (name) state ppid
// pgrp ..."); the name may hold anything, ")" included, so the fields are read after the last
// ")". Nothing when the process has gone.
struct Kinship {
  pid_t parent = 0;
  pid_t group = 0;
};

std::optional<Kinship> KinshipOf(pid_t pid) {
  std::string text;
  if (!ReadToEnd("/proc/" + std::to_string(pid) + "/stat", &text)) return std::nullopt;
  const std::size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(nameEnd + 1));
  char state;
  Kinship kinship;
  if (!(fields >> state >> kinship.parent >> kinship.group)) return std::nullopt;
  return kinship;
}

std::vector<pid_t> NumbersIn(const std::string& text) {
  std::vector<pid_t> numbers;
  std::istringstream in(text);
  for (pid_t number; in >> number;) numbers.push_back(number);
  return numbers;
}

// Every process whose parent is Vorantis, found by its parent field where the system keeps no
// list of each thread's children.
std::vector<pid_t> ChildrenByParent() {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const auto kinship = KinshipOf(pid);
    if (kinship && kinship->parent == ::getpid()) children.push_back(pid);
  }
  return children;
}

// A child that comes back to Vorantis becomes the child of one of its threads, so every
// thread's list is read.
std::vector<pid_t> Children() {
  const std::string tasks = "/proc/" + std::to_string(::getpid()) + "/task/";
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::string text;
    if (!ReadToEnd(task.path().string() + "/children", &text)) return ChildrenByParent();
    for (pid_t child : NumbersIn(text)) children.push_back(child);
  }
  return children;
}

bool HoldsAny(pid_t pid, const std::vector<std::string>& pipes) {
  std::error_code ec;
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(descriptors, ec)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
    for (const std::string& pipe : pipes)
      if (!pipe.empty() && target == pipe) return true;
  }
  return false;
}

bool Belongs(pid_t pid, pid_t group, const std::vector<std::string>& pipes) {
  const auto kinship = KinshipOf(pid);
  return kinship && (kinship->group == group || HoldsAny(pid, pipes));
}

// The process is Vorantis's unreaped child, so neither its number nor the number of a group it
// leads can stand for a stranger's. Once it is reaped, its own children have come back to
// Vorantis.
void End(pid_t pid) {
  const auto kinship = KinshipOf(pid);
  if (kinship && kinship->group == pid) ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int ignored;
  while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {}
}

}  // namespace

void AdoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::shared_mutex& ChildrenLock() {
  static std::shared_mutex lock;
  return lock;
}

std::string PipeName(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return "";
  return "pipe:[" + std::to_string(info.st_ino) + "]";
}

void EndOrphans(pid_t group, const std::vector<std::string>& pipes) {
  std::unique_lock alone(ChildrenLock());
  for (bool found = true; found;) {
    found = false;
    for (pid_t child : Children()) {
      if (IsChildGroup(child) || !Belongs(child, group, pipes)) continue;
      End(child);
      found = true;
    }
  }
}

}  // namespace vorantis
