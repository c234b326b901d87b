/*
 * Passes each RunListener call on to every listener, in the order given. OpenOutput stops at the
 * first listener that returns false and leaves the ones after it unopened.
 */
#include <algorithm>

#include "run/run_listener.h"

namespace vorantis {

bool EventFanOut::OpenOutput() {
  return std::all_of(listeners_.begin(), listeners_.end(),
                     [](RunListener* listener) { return listener->OpenOutput(); });
}

void EventFanOut::OnEvent(const RunEvent& event) {
  for (RunListener* listener : listeners_) listener->OnEvent(event);
}

std::optional<std::chrono::milliseconds> EventFanOut::PollInterval() const {
  std::optional<std::chrono::milliseconds> shortest;
  for (const RunListener* listener : listeners_) {
    const auto interval = listener->PollInterval();
    // Listeners asking 200 ms, nullopt and 50 ms give 50 ms, and no listener asking gives nullopt.
    if (interval && (!shortest || *interval < *shortest)) shortest = interval;
  }
  return shortest;
}

void EventFanOut::Poll() {
  for (RunListener* listener : listeners_) listener->Poll();
}

}  // namespace vorantis
