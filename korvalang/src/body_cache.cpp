#include "body_cache.h"

namespace kl {

// Drops down to three quarters of the budget at once, so that the calls are looked through
// only every so many decodes, not on each.
void BodyCache::Decoded(size_t proc, int depth, ProcedureBodies& bodies) {
  decoded_.push_back(proc);
  bytes_ += bodies.Bytes(proc);
  if (bytes_ <= budget_) return;
  for (int d = 0; d <= depth; ++d) marks_[running_[d]] = true;
  size_t kept = 0;
  for (size_t k : decoded_) {
    if (bytes_ > budget_ / 4 * 3 && !marks_[k]) {
      bytes_ -= bodies.Bytes(k);
      bodies.Drop(k);
    } else {
      decoded_[kept++] = k;
    }
  }
  decoded_.resize(kept);
  for (int d = 0; d <= depth; ++d) marks_[running_[d]] = false;
}

}  // namespace kl
