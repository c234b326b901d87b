#include "body_cache.h"

#include <algorithm>

namespace kl {

// Drops down to three quarters of the budget at once, so that the bodies are sorted only
// every so many decodes, not on each.
void BodyCache::Decoded(size_t proc, ProcedureBodies& bodies) {
  decoded_.push_back(proc);
  bytes_ += bodies.Bytes(proc);
  if (bytes_ <= budget_) return;
  std::sort(decoded_.begin(), decoded_.end(),
            [&](size_t a, size_t b) { return calls_[a].last < calls_[b].last; });
  size_t kept = 0;
  for (size_t k : decoded_) {
    if (bytes_ > budget_ / 4 * 3 && calls_[k].running == 0) {
      bytes_ -= bodies.Bytes(k);
      bodies.Drop(k);
    } else {
      decoded_[kept++] = k;
    }
  }
  decoded_.resize(kept);
}

}  // namespace kl
