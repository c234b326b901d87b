#include "private_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <string_view>
#include <vector>

namespace vorantis {

namespace {

constexpr std::string_view kRandomPart = "XXXXXX";

int OpenDirectoryAt(int parentFd, const std::string& name) {
  return ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// `prefix`, a process id, "_" and the six characters mkdtemp chose.
bool IsOurName(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  const std::size_t separator = name.find('_');
  if (separator == 0 || separator == std::string_view::npos) return false;
  const std::string_view pid = name.substr(0, separator);
  const std::string_view random = name.substr(separator + 1);
  auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
  auto isAlnum = [](unsigned char c) { return std::isalnum(c) != 0; };
  return std::all_of(pid.begin(), pid.end(), isDigit) && random.size() == kRandomPart.size() &&
         std::all_of(random.begin(), random.end(), isAlnum);
}

// The process id in a name that IsOurName accepts.
bool HasGone(std::string_view name, std::string_view prefix) {
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.find('_'), pid);
  // An id too large for any process names none that lives.
  if (error == std::errc::result_out_of_range) return true;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// One of ours that may have been left behind: named like ours, or hidden so, as it is between
// its making and its locking. A hidden one is unlocked then even while its process lives, so
// only one whose process has gone may be left behind.
bool MayBeLeftBehind(std::string_view name, std::string_view prefix) {
  if (!name.starts_with('.')) return IsOurName(name, prefix);
  name.remove_prefix(1);
  return IsOurName(name, prefix) && HasGone(name, prefix);
}

std::vector<std::string> EntryNames(int fd) {
  std::vector<std::string> names;
  // The copy is closed with the stream; like every descriptor, never inherited by a program
  // that another thread starts meanwhile.
  DIR* dir = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Empties the directory open at `fd`. Every entry is unlinked by name: a link is removed, never
// followed, and a directory is only entered through a descriptor that refuses links.
bool RemoveContents(int fd) {
  bool removed = true;
  for (const std::string& name : EntryNames(fd)) {
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      removed = false;
      continue;
    }
    FileDescriptor inner(OpenDirectoryAt(fd, name));
    removed = inner.IsOpen() && RemoveContents(inner.Get()) &&
              ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 && removed;
  }
  return removed;
}

// A directory of ours whose lock is free was left by a process that has gone: the lock of a
// live one is held until it is removed, and the kernel lets go of it when the process ends.
void RemoveIfUnlocked(int parentFd, const std::string& name) {
  FileDescriptor directory(OpenDirectoryAt(parentFd, name));
  struct stat info {};
  if (!directory.IsOpen() || ::fstat(directory.Get(), &info) != 0 || info.st_uid != ::geteuid())
    return;
  if (::flock(directory.Get(), LOCK_EX | LOCK_NB) != 0) return;
  if (RemoveContents(directory.Get())) ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

// The directory is made under a hidden name and takes its public name only once it is locked,
// so that no other process ever sees it unlocked and takes it for one left behind.
bool PrivateDirectory::Create(const std::string& parent, const std::string& prefix) {
  Remove();
  FileDescriptor parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd.IsOpen()) return false;
  for (const std::string& name : EntryNames(parentFd.Get()))
    if (MayBeLeftBehind(name, prefix)) RemoveIfUnlocked(parentFd.Get(), name);
  std::string hidden = "." + prefix + std::to_string(::getpid()) + "_" + std::string(kRandomPart);
  std::string hiddenPath = parent + hidden;
  if (!::mkdtemp(hiddenPath.data())) return false;  // mode 0700
  hidden = hiddenPath.substr(parent.size());
  const std::string name = hidden.substr(1);
  FileDescriptor lock(OpenDirectoryAt(parentFd.Get(), hidden));
  if (!lock.IsOpen() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0 ||
      ::renameat(parentFd.Get(), hidden.c_str(), parentFd.Get(), name.c_str()) != 0) {
    ::unlinkat(parentFd.Get(), hidden.c_str(), AT_REMOVEDIR);
    return false;
  }
  path_ = parent + name + "/";
  lock_ = std::move(lock);
  return true;
}

void PrivateDirectory::Remove() {
  if (path_.empty()) return;
  RemoveContents(lock_.Get());
  ::rmdir(path_.c_str());
  lock_.Close();
  path_.clear();
}

}  // namespace vorantis
