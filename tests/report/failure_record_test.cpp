/*
 * Checks how FailureRecorder turns run events into a list of failed tests, merged with the list
 * from an earlier run, and how that list is stored and read back from a file tied to a base
 * directory. Each entry holds input file, variant label and test name, with * for failures that
 * belong to no single test. The file tests cover separators inside paths, another base directory,
 * and missing, damaged and unwritable files.
 */
#include "report/failure_record.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vorantis {
namespace {

using test_support::TempDir;
using Tests = std::vector<FailedTest>;

// forTest names the test a Before or After procedure serves and stays empty for an ordinary test.
TestFailed Failure(std::string test, ProcedureKind procedure = ProcedureKind::Test,
                   std::string forTest = "") {
  TestFailed failure;
  failure.inputFile = "/s/a.kl";
  failure.variantLabel = "v";
  failure.testName = std::move(test);
  failure.procedure = procedure;
  failure.forTest = std::move(forTest);
  return failure;
}

struct RecorderCase {
  std::string name;
  std::vector<RunEvent> events;  // after file /s/a.kl and its variant "v" started
  Tests earlier;
  Tests expected;
};

class FailureRecorderTest : public testing::TestWithParam<RecorderCase> {};

TEST_P(FailureRecorderTest, RecordsWhatFailedOrDidNotFinish) {
  FailureRecorder recorder;
  // These two events give every entry raised by a case's events the file /s/a.kl and the variant
  // v.
  recorder.OnEvent(FileStarted{"/s/a.kl", 0, 1});
  recorder.OnEvent(VariantStarted{"v", 0, 1});
  for (const RunEvent& event : GetParam().events) recorder.OnEvent(event);
  EXPECT_EQ(recorder.Merged(GetParam().earlier), GetParam().expected);
}

// An earlier entry goes when its test passed or was skipped in this run, and so does the earlier *
// entry of the same file and variant. A test still running at a cancel is listed, and a failing
// Before or After procedure lists the test it serves. Startup, compiler and parser failures list
// their file with *; the compiler entry takes its own variant, and the parser entry has none.
INSTANTIATE_TEST_SUITE_P(
    Runs, FailureRecorderTest,
    testing::Values(
        RecorderCase{"a failing test",
                     {TestStarted{"A"}, TestFailed{Failure("A")}},
                     {},
                     {{"/s/a.kl", "v", "A"}}},
        // What ran again and passed goes; what this run did not run stays.
        RecorderCase{"earlier entries",
                     {TestStarted{"A"}, TestPassed{}, TestStarted{"B"}, TestSkipped{"B", "r"}},
                     {{"/s/a.kl", "v", "A"},
                      {"/s/a.kl", "v", "B"},
                      {"/s/a.kl", "v", "C"},
                      {"/s/b.kl", "v", "A"},
                      {"/s/a.kl", "v", "*"}},
                     {{"/s/a.kl", "v", "C"}, {"/s/b.kl", "v", "A"}}},
        RecorderCase{"stopped while a test ran",
                     {TestStarted{"A"}, Cancelled{}},
                     {},
                     {{"/s/a.kl", "v", "A"}}},
        RecorderCase{"before and after procedures fail their test",
                     {TestFailed{Failure("SetUp", ProcedureKind::Before, "A")}, TestStarted{"B"},
                      TestPassed{}, TestFailed{Failure("TidyUp", ProcedureKind::After, "B")}},
                     {},
                     {{"/s/a.kl", "v", "A"}, {"/s/a.kl", "v", "B"}}},
        RecorderCase{"no one test's failures",
                     {TestFailed{Failure("Boot", ProcedureKind::Startup)},
                      CompilerFailed{"w", "error", "/s/a.kl"},
                      ParserProblem{false, "cannot read", "/s/c.kl", "/s/c.kl", -1}},
                     {},
                     {{"/s/a.kl", "v", "*"}, {"/s/a.kl", "w", "*"}, {"/s/c.kl", "", "*"}}}),
    [](const auto& info) {
      // Test names allow only letters, digits and _, so "a failing test" becomes a_failing_test.
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Paths may hold what separates the fields and entries.
TEST(FailureRecordFile, KeepsEveryPathAsItWas) {
  // The tab, backslash-n and newline in these paths check that the record's own separators never
  // split an entry on the round trip.
  TempDir dir;
  const std::string path = FailureRecordPath(dir.Path() + "cache/", "/base/");
  const Tests tests{{"/base/a\tb\\n.kl", "/UNICODE", "A"}, {"/base/line\nbreak.kl", "", "*"}};
  std::string error;
  ASSERT_TRUE(WriteFailureRecord(path, "/base/", tests, &error)) << error;
  Tests read;
  EXPECT_EQ(ReadFailureRecord(path, "/base/", &read, &error), RecordStatus::Read);
  EXPECT_EQ(read, tests);
  // Another base directory's record, should its key be the same, is none of this one's.
  EXPECT_EQ(ReadFailureRecord(path, "/other/", &read, &error), RecordStatus::Missing);
}

// A missing record is not an error: it gives Missing and clears whatever read held, so stale
// entries cannot be merged. A wrong header, or an entry with only two fields, gives Unreadable
// with the shown error. Writing below a regular file fails and fills in an error.
TEST(FailureRecordFile, TellsAMissingRecordFromABadOne) {
  TempDir dir;
  Tests read{{"stale", "", "*"}};
  std::string error;
  EXPECT_EQ(ReadFailureRecord(dir.Path() + "none.txt", "/b/", &read, &error),
            RecordStatus::Missing);
  EXPECT_EQ(read, Tests{});
  const struct {
    std::string text;
    std::string error;
  } bad[] = {{"something else\n", "is not a record of failed tests"},
             {"Vorantis failed tests 1\n/b/\nonly\ttwo\n", "is damaged"}};
  for (const auto& b : bad) {
    const std::string path = dir.Write("bad.txt", b.text);
    EXPECT_EQ(ReadFailureRecord(path, "/b/", &read, &error), RecordStatus::Unreadable) << b.text;
    EXPECT_EQ(error, b.error);
  }
  std::string written;
  EXPECT_FALSE(WriteFailureRecord(dir.Write("file", "") + "/record.txt", "/b/", {}, &written));
  EXPECT_FALSE(written.empty());
}

}  // namespace
}  // namespace vorantis
