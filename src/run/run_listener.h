#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "run/run_events.h"

namespace vorantis {

/// One output of a run (the console, the progress window, the HTML report). The run raises
/// its events here and never asks what kind of output it is talking to; each listener owns
/// its layout and says itself what it needs from the run loop.
class RunListener {
 public:
  virtual ~RunListener() = default;

  /// Called once before RunStarted. Returns false when this output cannot be shown, after
  /// telling the user so; the run then ends at once with the result 1.
  virtual bool OpenOutput() { return true; }
  /// One event, in the order of the run.
  virtual void OnEvent(const RunEvent& event) = 0;
  /// How long the run may wait on a test program before it calls Poll() again; nullopt when
  /// this listener never needs that.
  virtual std::optional<std::chrono::milliseconds> PollInterval() const { return std::nullopt; }
  /// Lets the output handle what is pending (a window its user's clicks). Called between the
  /// steps of the run and at least every PollInterval() while it waits on a test program.
  virtual void Poll() {}
};

/// Passes every event to every listener, in the order the listeners were given.
class EventFanOut : public RunListener {
 public:
  explicit EventFanOut(std::vector<RunListener*> listeners) : listeners_(std::move(listeners)) {}

  /// Opens the outputs in order; false as soon as one cannot be shown.
  bool OpenOutput() override;
  void OnEvent(const RunEvent& event) override;
  /// The shortest interval any listener asks for.
  std::optional<std::chrono::milliseconds> PollInterval() const override;
  void Poll() override;

 private:
  std::vector<RunListener*> listeners_;
};

}  // namespace vorantis
