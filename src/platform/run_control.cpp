/*
 * Cancelled on its own flag, a termination signal, or the whole run's cancel.
 */
#include "run_control.h"

#include "termination.h"

namespace vorantis {

bool RunControl::Cancelled() const {
  return cancelled_ || TerminationSignal() != 0 || (whole_ && whole_->Cancelled());
}

}  // namespace vorantis
