#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "program.h"

namespace kl {

/// The procedure bodies that a run decodes on their call, held within a budget of bytes: past
/// it, the bodies called least recently that no call runs are dropped, to be decoded again on
/// their next call. A program that calls the same procedures again and again decodes each
/// once; one that calls many procedures once each (a file of tests) holds about the budget.
class BodyCache {
 public:
  static constexpr size_t kBudget = size_t(256) << 10;

  BodyCache(size_t procs, size_t budget) : calls_(procs), budget_(budget) {}

  /// A call of `proc` starts (its body is then kept until Leave) and ends.
  void Enter(size_t proc) {
    Calls& c = calls_[proc];
    ++c.running;
    c.last = ++clock_;
  }
  void Leave(size_t proc) { --calls_[proc].running; }

  /// `proc`, which runs, has just been decoded by `bodies`: drops what the budget has no room
  /// for.
  void Decoded(size_t proc, ProcedureBodies& bodies);

 private:
  struct Calls {
    uint32_t running = 0;  // calls of it that have not returned (recursion, error handlers)
    uint64_t last = 0;     // when it was last called
  };
  std::vector<Calls> calls_;     // per procedure
  std::vector<size_t> decoded_;  // the procedures whose bodies were decoded here and are held
  size_t bytes_ = 0;
  size_t budget_;
  uint64_t clock_ = 0;
};

}  // namespace kl
