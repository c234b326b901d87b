#pragma once

#include <unistd.h>

namespace vorantis::test_support {

/// Ends the whole test process (SIGALRM) when the scope it guards has not been left within
/// `seconds`, so that a call that never returns fails its test instead of stalling the run.
/// Generous: it bounds a hang, it times nothing.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
  ~Watchdog() { ::alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

}  // namespace vorantis::test_support
