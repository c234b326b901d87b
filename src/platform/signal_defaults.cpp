#include "signal_defaults.h"

#include <atomic>
#include <csignal>

namespace vorantis {

namespace {

static_assert(NSIG - 1 <= 64, "one bit per signal");
std::atomic<std::uint64_t> changedSignals{0};

bool BrokenPipesIgnored() {
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) != 0) return false;
  if (current.sa_handler != SIG_DFL) return true;  // ignored or handled by whoever started us
  NoteSignalChanged(SIGPIPE);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  return ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

// Before main, while the disposition is still the one Vorantis was started with: a library
// that ignores SIGPIPE for itself later (Qt does, to start a program) must not make it look
// inherited, or the programs Vorantis starts would inherit it.
[[maybe_unused]] const bool kIgnoredAtStart = (IgnoreBrokenPipes(), true);

}  // namespace

void NoteSignalChanged(int signal) {
  if (signal > 0 && signal < NSIG) changedSignals |= std::uint64_t{1} << (signal - 1);
}

// Read by a child between clone and exec: no sanitizer record may be made there.
__attribute__((no_sanitize("address", "undefined"))) std::uint64_t ChangedSignals() {
  return changedSignals.load();
}

void IgnoreBrokenPipes() {
  static const bool ignored = BrokenPipesIgnored();
  (void)ignored;
}

}  // namespace vorantis
