#pragma once

namespace vorantis {

/// The counts of one run; Failures is the run's result.
struct RunCounters {
  int Failures = 0;     ///< every failure of any kind, each adding exactly 1
  int PassedTests = 0;  ///< every TESTOK received
  int TestedFiles = 0;  ///< input files with tests whose variants are done or abandoned
};

}  // namespace vorantis
