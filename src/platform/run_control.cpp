#include "run_control.h"

#include "termination.h"

namespace vorantis {

bool RunControl::Cancelled() const {
  return cancelled_ || Signal() != 0 || (whole_ && whole_->Cancelled());
}

int RunControl::Signal() const { return TerminationSignal(); }

}  // namespace vorantis
