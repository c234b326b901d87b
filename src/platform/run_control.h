#pragma once

#include <atomic>

namespace vorantis {

/// What stops a run before its end: a cancel (the user's Abort, or a worker's file that is no
/// longer needed) and a termination signal (platform/termination.h). One object is made for a
/// run and shared by everything that takes part in it: the window asks for the cancel, the
/// launches and the compiler's waits look at it between their slices, so that no wait outlives
/// it. A part of the run (a worker) gets a control of its own that also stops with the whole
/// run. Thread-safe: any thread may ask and look at any time.
class RunControl {
 public:
  /// A run's own control, or with `whole` (which must outlive it) a control for one part of
  /// that run.
  explicit RunControl(const RunControl* whole = nullptr) : whole_(whole) {}
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  /// Asks this control (and every part made from it) to stop.
  void RequestCancel() { cancelled_ = true; }
  /// True once a cancel was asked of this control or of the run it is part of, or a termination
  /// signal has come.
  bool Cancelled() const;

 private:
  const RunControl* whole_ = nullptr;
  std::atomic<bool> cancelled_{false};
};

}  // namespace vorantis
