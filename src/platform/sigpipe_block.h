#pragma once

#include <cerrno>
#include <csignal>
#include <ctime>

namespace vorantis {

/// While alive, a write to a pipe whose reader has gone fails with EPIPE instead of ending
/// Vorantis: SIGPIPE is blocked, and a pending one is consumed before the old mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  // The failed write's reason must survive the look for a pending signal.
  ~SigpipeBlock() {
    const int writeError = errno;
    timespec none{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &none) > 0) {}
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    errno = writeError;
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
};

}  // namespace vorantis
