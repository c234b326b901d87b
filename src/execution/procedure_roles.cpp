#include "execution/procedure_roles.h"

#include <algorithm>

namespace vorantis {

void ProcedureRoles::BeforeProceduresOf(const std::string& test) {
  test_ = test;
  announced_ = true;
}

void ProcedureRoles::TestStarted(const std::string& test) {
  test_ = test;
  announced_ = false;
}

// A name that is none of the file's other procedures is a test's, as it is for a program that
// names something the scan did not find.
ProcedureKind ProcedureRoles::KindOf(const std::string& name) const {
  const auto found = std::ranges::find(fixtures_, name, &FixtureProcedure::name);
  return found == fixtures_.end() ? ProcedureKind::Test : found->kind;
}

// A before procedure that fails without a "BEFORE:" since the last test started runs for a test
// not named yet; the after procedures that follow run for that one too, not for the last test.
void ProcedureRoles::Describe(TestFailed& failure) {
  failure.procedure = KindOf(failure.testName);
  if (failure.procedure == ProcedureKind::Before && !announced_) test_.clear();
  if (failure.procedure == ProcedureKind::Before || failure.procedure == ProcedureKind::After)
    failure.forTest = test_;
}

}  // namespace vorantis
