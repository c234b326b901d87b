#include "platform/directory_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vorantis {

namespace {

// A save by rewriting, by a new file renamed over the old one, a new or deleted file; IN_MODIFY
// too, for a writer that keeps the file open.
constexpr std::uint32_t kChangeMask =
    IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// True when the descriptor has something to read within `wait`.
bool Readable(int fd, std::chrono::milliseconds wait) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
}

}  // namespace

DirectoryWatch::DirectoryWatch() : inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  if (!inotify_.IsOpen()) error_ = errno;
}

bool DirectoryWatch::Usable(std::string* error) const {
  if (error_ != 0) *error = std::strerror(error_);
  return error_ == 0;
}

bool DirectoryWatch::Add(const std::string& directory) {
  const int watch =
      ::inotify_add_watch(inotify_.Get(), directory.c_str(), kChangeMask | IN_ONLYDIR);
  if (watch < 0) return false;
  directories_[watch] = directory;
  return true;
}

bool DirectoryWatch::ReadChanges(DirectoryChanges& changes) {
  alignas(inotify_event) char buffer[16384];
  bool any = false;
  for (ssize_t n; (n = ::read(inotify_.Get(), buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      any = true;
      if (event->mask & IN_Q_OVERFLOW) changes.unknown = true;
      const auto directory = directories_.find(event->wd);
      if (directory == directories_.end() || event->len == 0) continue;
      changes.paths.insert(directory->second + event->name);
    }
  }
  return any;
}

// Slices of `quiet` keep `stop` asked while nothing comes; once something came, a slice without
// anything new ends the wait.
DirectoryChanges DirectoryWatch::WaitForChanges(std::chrono::milliseconds quiet,
                                                const std::function<bool()>& stop) {
  DirectoryChanges changes;
  bool changed = false;
  while (!stop()) {
    const bool came = Readable(inotify_.Get(), quiet) && ReadChanges(changes);
    if (!came && changed) break;
    changed = changed || came;
  }
  return changes;
}

}  // namespace vorantis
