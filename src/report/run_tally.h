#pragma once

#include <string>
#include <vector>

#include "run/run_events.h"

namespace vorantis {

/// Follows a run's events to say, after its statistics, what the statistics do not: what did not
/// run and why, which failures are not failures of tests, and why a run that failed without a
/// single failure did. An output feeds it every event it gets and asks for its lines at the end.
class RunTally {
 public:
  /// Takes one event of the run, in the order of the run.
  void Note(const RunEvent& event);

  /// The lines that follow the statistics of the run that ended with `run`; none when they would
  /// add nothing (a clean run without skipped or flaky tests). Tests are counted once per compiler
  /// variant, as the statistics count them.
  std::vector<std::string> Lines(const RunFinished& run) const;

 private:
  void Take(const RunStarted& e);
  void Take(const FileStarted&) { ++filesStarted_; }
  void Take(const TestProgramWritten& e);
  void Take(const VariantStarted&);
  void Take(const ProgramRestarted&) { testRunning_ = false; }
  void Take(const TestStarted&);
  void Take(const TestPassed&) { testRunning_ = false; }
  void Take(const TestSkipped&) {
    testRunning_ = false;
    ++skipped_;
  }
  void Take(const TestFlaky&) { ++flaky_; }
  void Take(const TestFailed&);
  void Take(const LaunchFailed&) { ++launchFailures_; }
  void Take(const CompilerFailed&);
  void Take(const ParserProblem& e);
  void Take(const FileFinished&);
  template <typename Event>
  void Take(const Event&) {}

  /// Counts the tests of the variant that has just ended that never started.
  void EndVariant();
  std::string NotTestedLine(const RunFinished& run) const;
  std::string FailureKindsLine(int failures) const;

  int files_ = 0;         ///< the input files the run set out to test
  int filesStarted_ = 0;  ///< those it took up
  // The file and variant in progress.
  int testsPerVariant_ = 0;
  int variantsLeft_ = 0;  ///< variants of the file not started yet
  bool inVariant_ = false;
  int startedInVariant_ = 0;
  bool variantNotCompiled_ = false;
  bool startupFailed_ = false;  ///< the variant's start-up procedure failed
  bool testRunning_ = false;    ///< between a test's start and its pass or failure
  // Tests that never started, by why.
  int notCompiled_ = 0;  ///< their variant did not compile
  int notStarted_ = 0;   ///< their variant's start-up procedure failed
  int leftOver_ = 0;     ///< their launch failed before them, or the run stopped before them
  // Failures that are not failures of a test.
  int compileErrors_ = 0;
  int parserErrors_ = 0;
  int launchFailures_ = 0;
  int outsideTests_ = 0;  ///< in start-up, before, after or shut-down procedures
  int skipped_ = 0;       ///< tests that skipped themselves
  int flaky_ = 0;         ///< tests that passed only when run again
};

}  // namespace vorantis
