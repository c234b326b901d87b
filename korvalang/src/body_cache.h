#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "program.h"

namespace kl {

/// The procedure bodies that a run decodes on their call, held within a budget of bytes: past
/// it, the bodies decoded longest ago that no call runs are dropped, to be decoded again on
/// their next call. A program whose procedures fit decodes each once; one that calls many
/// procedures once each (a file of tests) holds about the budget.
class BodyCache {
 public:
  static constexpr size_t kBudget = size_t(256) << 10;

  /// For calls nested up to `maxDepth` deep.
  BodyCache(size_t procs, size_t maxDepth, size_t budget)
      : running_(new uint32_t[maxDepth]), marks_(procs), budget_(budget) {}

  /// The call at `depth` (0: the outermost) runs `proc`. One store per call: what runs is
  /// looked up only when bodies are dropped, in the calls below the depth given then.
  void Enter(int depth, int proc) { running_[depth] = static_cast<uint32_t>(proc); }

  /// `proc` has just been decoded by `bodies` for the call at `depth`: drops what the budget
  /// has no room for.
  void Decoded(size_t proc, int depth, ProcedureBodies& bodies);

 private:
  std::unique_ptr<uint32_t[]> running_;  // by depth; untouched beyond the deepest call
  std::vector<bool> marks_;              // per procedure, while dropping: it runs
  std::vector<size_t> decoded_;          // the bodies decoded here and held, oldest first
  size_t bytes_ = 0;
  size_t budget_;
};

}  // namespace kl
