#pragma once

#include <string>
#include <vector>

#include "run/run_events.h"

namespace vorantis {

/// Tells what the procedure behind a failure of one launch was: a test, or a start-up,
/// shut-down, before or after procedure of the file, and for the last two the test they ran
/// for. It follows the launch's messages: "BEFORE:" names the test whose before procedures run
/// next, "TEST:" the test that starts. A program that does not send "BEFORE:" leaves the test of
/// a before procedure unknown, and of the after procedures that clean up after it.
class ProcedureRoles {
 public:
  /// `fixtures` must outlive the object.
  explicit ProcedureRoles(const std::vector<FixtureProcedure>& fixtures) : fixtures_(fixtures) {}

  void BeforeProceduresOf(const std::string& test);
  void TestStarted(const std::string& test);
  /// Sets failure.procedure and failure.forTest by the procedure failure.testName names.
  void Describe(TestFailed& failure);

 private:
  ProcedureKind KindOf(const std::string& name) const;

  const std::vector<FixtureProcedure>& fixtures_;
  std::string test_;        ///< the test the launch has come to; "" before the first
  bool announced_ = false;  ///< test_ was named by "BEFORE:" and has not started yet
};

}  // namespace vorantis
