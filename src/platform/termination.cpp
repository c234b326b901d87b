#include "termination.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <iterator>

#include "signal_defaults.h"

namespace vorantis {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kSignals);

// What the handler reads and writes: lock-free atomics only, so it is async-signal-safe.
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::atomic<pid_t> childGroups[kMaxChildGroups];
std::atomic<int> receivedSignal{0};
std::atomic<bool> handled[kSignalCount];
struct sigaction previous[kSignalCount];

void KillChildGroups() {
  for (std::atomic<pid_t>& group : childGroups) {
    const pid_t number = group.load();
    if (number > 0) ::kill(-number, SIGKILL);
  }
}

// The signal is noted before anything is killed, so that whoever sees a child end because of
// it can already tell why.
void OnTerminationSignal(int signal) {
  const int interruptedError = errno;  // the interrupted call's reason must survive kill()
  int none = 0;
  const bool first = receivedSignal.compare_exchange_strong(none, signal);
  KillChildGroups();
  errno = interruptedError;
  if (first) return;
  // Asked again while the first one is still being handled: end now.
  struct sigaction ordinary {};
  ordinary.sa_handler = SIG_DFL;
  ::sigaction(signal, &ordinary, nullptr);
  ::raise(signal);
}

// The handler itself is the mark of a living outer object: no further state is needed.
bool HandlerInstalled() {
  return std::any_of(std::begin(kSignals), std::end(kSignals), [](int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == OnTerminationSignal;
  });
}

}  // namespace

TerminationSignals::TerminationSignals() {
  outermost_ = !HandlerInstalled();
  if (!outermost_) return;
  receivedSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    ::sigaction(kSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;
    handled[i] = true;
    NoteSignalChanged(kSignals[i]);
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  if (!outermost_) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (!handled[i].exchange(false)) continue;
    ::sigaction(kSignals[i], &previous[i], nullptr);
  }
}

int TerminationSignal() { return receivedSignal; }

// A signal that came before the group was registered found nothing to kill: the group is
// killed here. Registered first and looked at after, while the handler notes the signal first
// and looks at the slots after, so that one of the two always reaches the group.
bool RegisterChildGroup(pid_t group) {
  const bool registered =
      std::any_of(std::begin(childGroups), std::end(childGroups), [group](auto& slot) {
        pid_t empty = 0;
        return slot.compare_exchange_strong(empty, group);
      });
  if (receivedSignal != 0) ::kill(-group, SIGKILL);
  return registered;
}

void ForgetChildGroup(pid_t group) {
  for (std::atomic<pid_t>& slot : childGroups) {
    pid_t expected = group;
    slot.compare_exchange_strong(expected, 0);
  }
}

bool IsChildGroup(pid_t group) {
  return std::any_of(std::begin(childGroups), std::end(childGroups),
                     [group](const std::atomic<pid_t>& slot) { return slot.load() == group; });
}

}  // namespace vorantis
