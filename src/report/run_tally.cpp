/*
 * Turns a run's events into the lines shown after its statistics. Note sends each event to a Take
 * overload that updates counters, and events without one fall to a no-op template. EndVariant
 * settles the open variant whenever a new variant starts or the file finishes. It sorts the tests
 * that never started into not-compiled, start-up-failed or left-over counts. Lines, asked once at
 * the end, builds the not-tested, failure-kinds, skipped and flaky lines from these counts.
 */
#include "report/run_tally.h"

#include <algorithm>

#include "platform/text.h"

namespace vorantis {

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  // Each item after the first gets ", " before it, except the last, which gets " and ". For three
  // items, i=1 adds ", " and i=2 adds " and ". No items give an empty string.
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// A kind of failure that is not a test's, as a line names it.
struct OtherFailure {
  int count;
  std::string_view article;  // before the singular after "is"
  std::string_view one;
  std::string_view many;
};

// Only a count of exactly one takes the singular; zero and every larger count take the plural.
std::string Named(const OtherFailure& kind, int n) {
  return std::string(n == 1 ? kind.one : kind.many);
}

// Why tests never started, when no compile failed them.
std::string NotTestedReason(RunStatus status) {
  // RunCompleted breaks out of the switch to the general reason below.
  switch (status) {
    case RunStatus::RunAbortedOnFailure:
      return "the run stopped at the first failure; /IGNORE runs past failures";
    case RunStatus::RunAbortedByUser: return "the run was stopped";
    case RunStatus::RunCompleted: break;
  }
  return "their test program did not get to them";
}

}  // namespace

void RunTally::Note(const RunEvent& event) {
  std::visit([this](const auto& e) { Take(e); }, event);
}

void RunTally::Take(const RunStarted& e) {
  *this = RunTally();
  files_ = e.fileCount;
}

void RunTally::Take(const TestProgramWritten& e) {
  testsPerVariant_ = e.tests;
  variantsLeft_ = e.variantCount;
}

void RunTally::Take(const VariantStarted&) {
  // Settles the previous variant first, so its unstarted tests are counted before the per-variant
  // fields below are cleared.
  EndVariant();
  --variantsLeft_;
  inVariant_ = true;
  startedInVariant_ = 0;
  variantNotCompiled_ = false;
  startupFailed_ = false;
  testRunning_ = false;
}

void RunTally::Take(const TestStarted&) {
  ++startedInVariant_;
  testRunning_ = true;
}

// Before and after procedures run outside the span from a test's start to its pass.
void RunTally::Take(const TestFailed& e) {
  // With no test between its start and its end, the failure belongs to no test. The flag is then
  // cleared, so a second failure before the next TestStarted also counts as outside.
  if (!testRunning_) ++outsideTests_;
  // A failed start-up sends the rest of the variant's unstarted tests to notStarted_ when
  // EndVariant runs.
  if (e.procedure == ProcedureKind::Startup) startupFailed_ = true;
  testRunning_ = false;
}

void RunTally::Take(const CompilerFailed&) {
  ++compileErrors_;
  // Marks the variant so that EndVariant books its unstarted tests as not compiled, ahead of any
  // start-up failure.
  variantNotCompiled_ = true;
}

void RunTally::Take(const ParserProblem& e) {
  if (!e.warning) ++parserErrors_;
}

void RunTally::Take(const FileFinished&) {
  EndVariant();
  // Variants announced but never started add all their tests. For example, 3 variants of 10 tests
  // with one started leave variantsLeft_ at 2, adding 20. The max keeps a negative count from
  // subtracting.
  leftOver_ += std::max(variantsLeft_, 0) * testsPerVariant_;
  testsPerVariant_ = variantsLeft_ = 0;
}

void RunTally::EndVariant() {
  // With no variant open this adds nothing, so a call after FileFinished or a second
  // VariantStarted is harmless.
  if (!inVariant_) return;
  inVariant_ = false;
  // Clamped at zero, so more started tests than announced add nothing; 10 tests with 3 started add
  // 7. A failed compile takes precedence over a failed start-up, and otherwise the tests are left
  // over.
  const int left = std::max(testsPerVariant_ - startedInVariant_, 0);
  (variantNotCompiled_ ? notCompiled_ : startupFailed_ ? notStarted_ : leftOver_) += left;
}

// A user-aborted run never takes the early return below and always gets the usual lines.
std::vector<std::string> RunTally::Lines(const RunFinished& run) const {
  // Nothing failed, yet nothing was tested: the exit code 1 needs its reason.
  if (run.failures == 0 && run.testedFiles == 0 && run.status != RunStatus::RunAbortedByUser)
    return {"Vorantis: No test procedures in the input files."};
  std::vector<std::string> lines;
  // The not-tested line comes before the failure-kinds line, and either is dropped when it is
  // empty.
  for (std::string line : {NotTestedLine(run), FailureKindsLine(run.failures)})
    if (!line.empty()) lines.push_back(std::move(line));
  if (skipped_ > 0) lines.push_back("Skipped: " + Counted(skipped_, "test") + " (UnitSkip).");
  if (flaky_ > 0)
    lines.push_back("Flaky: " + Counted(flaky_, "test") + " (failed, then passed when run again).");
  return lines;
}

// "Not tested: 24 files and 4 tests (the run stopped at the first failure; ...)." A reason of its
// own (a failed compile or start-up) is given for the tests it kept from running.
std::string RunTally::NotTestedLine(const RunFinished& run) const {
  // Files the run never took up, clamped so that more FileStarted events than announced files
  // cannot give a negative count.
  const int files = std::max(files_ - filesStarted_, 0);
  const int tests = notCompiled_ + notStarted_ + leftOver_;
  if (files == 0 && tests == 0) return "";
  std::vector<std::string> counted;
  if (files > 0) counted.push_back(Counted(files, "file"));
  if (tests > 0) counted.push_back(Counted(tests, "test"));
  const struct {
    int count;
    std::string_view all;
    std::string_view some;
  } owned[] = {
      {notCompiled_, "their compile failed", " in a variant whose compile failed"},
      {notStarted_, "their start-up procedure failed", " whose start-up procedure failed"}};
  std::vector<std::string> reasons;
  for (const auto& reason : owned) {
    if (reason.count == 0) continue;
    // When one reason covers every unstarted test and no file was left, its whole wording stands
    // alone. For example, 4 tests all in non-compiling variants give "(their compile failed)".
    if (reason.count == tests && files == 0)
      return "Not tested: " + Listed(counted) + " (" + std::string(reason.all) + ").";
    reasons.push_back(std::to_string(reason.count) + std::string(reason.some));
  }
  // The general reason covers left-over tests and untouched files. After a specific reason it is
  // prefixed, as in "3 in a variant whose compile failed; the rest because the run was stopped".
  if (leftOver_ > 0 || files > 0)
    reasons.push_back((reasons.empty() ? "" : "the rest because ") + NotTestedReason(run.status));
  std::string joined;
  for (const std::string& reason : reasons) joined += (joined.empty() ? "" : "; ") + reason;
  return "Not tested: " + Listed(counted) + " (" + joined + ").";
}

// "2 of the 14 failures are compile errors." Only the kinds that occurred are named.
std::string RunTally::FailureKindsLine(int failures) const {
  // The last kind has no article and the same wording for one and many, so it reads "is outside
  // the tests".
  const OtherFailure kinds[] = {
      {compileErrors_, "a ", "compile error", "compile errors"},
      {parserErrors_, "a ", "parser error", "parser errors"},
      {launchFailures_, "a ", "test program that could not be started",
       "test programs that could not be started"},
      {outsideTests_, "", "outside the tests", "outside the tests"},
  };
  int n = 0;
  std::vector<std::string> items;
  // Ends at the last kind with a count; it is read only when exactly one kind occurred, so it is
  // never null there.
  const OtherFailure* only = nullptr;
  for (const OtherFailure& kind : kinds) {
    if (kind.count == 0) continue;
    n += kind.count;
    items.push_back(std::to_string(kind.count) + " " + Named(kind, kind.count));
    only = &kind;
  }
  // No line when only test failures occurred, or when the run reports no failures.
  if (n == 0 || failures == 0) return "";
  const std::string f = std::to_string(failures);
  // Several kinds are listed one by one. For example, 2 compile errors and 1 parser error among 5
  // failures give "3 of the 5 failures are not test failures: 2 compile errors and 1 parser
  // error."
  if (items.size() > 1) {
    const std::string lead =
        n == failures ? "None of the " + f + " failures is a test failure: "
                      : std::to_string(n) + " of the " + f + " failures are not test failures: ";
    return lead + Listed(items) + ".";
  }
  // With one kind, a single failure reads "The failure", a count equal to all failures reads "All
  // 14 failures", and anything else reads "2 of the 14 failures".
  const std::string lead = failures == 1   ? "The failure"
                           : n == failures ? "All " + f + " failures"
                                           : std::to_string(n) + " of the " + f + " failures";
  // A count of one takes the article and singular, as in "is a parser error"; 2 compile errors
  // give "are compile errors".
  const std::string predicate =
      n == 1 ? "is " + std::string(only->article) + Named(*only, 1) : "are " + Named(*only, n);
  return lead + " " + predicate + ".";
}

}  // namespace vorantis
