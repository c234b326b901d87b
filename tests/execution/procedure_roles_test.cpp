// What a failure's procedure was, from the messages of one launch before it.

#include "execution/procedure_roles.h"

#include <gtest/gtest.h>

namespace vorantis {
namespace {

const std::vector<FixtureProcedure> kFixtures = {{"Boot", ProcedureKind::Startup},
                                                 {"SetUp", ProcedureKind::Before},
                                                 {"Check", ProcedureKind::After},
                                                 {"Down", ProcedureKind::Shutdown}};

// One message of a launch: "BEFORE:" or "TEST:" with a test's name, or the failure of a
// procedure, with what it is expected to be told as.
struct Step {
  const char* word;  // "BEFORE", "TEST" or "FAIL"
  const char* name;
  ProcedureKind kind = ProcedureKind::Test;
  const char* forTest = "";
};

struct RolesCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const RolesCase& c, std::ostream* out) { *out << c.name; }

class ProcedureRolesTable : public testing::TestWithParam<RolesCase> {};

TEST_P(ProcedureRolesTable, TellsWhatFailedAndForWhichTest) {
  ProcedureRoles roles(kFixtures);
  for (const Step& step : GetParam().steps) {
    const std::string word = step.word;
    if (word == "BEFORE") {
      roles.BeforeProceduresOf(step.name);
    } else if (word == "TEST") {
      roles.TestStarted(step.name);
    } else {
      TestFailed failure;
      failure.testName = step.name;
      roles.Describe(failure);
      EXPECT_EQ(failure.procedure, step.kind) << step.name;
      EXPECT_EQ(failure.forTest, step.forTest) << step.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Launches, ProcedureRolesTable,
    testing::Values(RolesCase{"a failed start-up, and the after procedures that clean up",
                              {{"FAIL", "Boot", ProcedureKind::Startup},
                               {"FAIL", "Check", ProcedureKind::After, ""},
                               {"FAIL", "Down", ProcedureKind::Shutdown}}},
                    RolesCase{"a failed test, and its after procedure",
                              {{"BEFORE", "One"},
                               {"TEST", "One"},
                               {"FAIL", "One"},
                               {"FAIL", "Check", ProcedureKind::After, "One"}}},
                    RolesCase{"a before procedure fails for the test named before it",
                              {{"BEFORE", "One"},
                               {"TEST", "One"},
                               {"BEFORE", "Two"},
                               {"FAIL", "SetUp", ProcedureKind::Before, "Two"},
                               {"FAIL", "Check", ProcedureKind::After, "Two"}}},
                    // A program that never says "BEFORE:" must not have the failures of the next
                    // test's before and after procedures told as the last test's.
                    RolesCase{"a program that does not name the test before its before procedures",
                              {{"TEST", "One"},
                               {"FAIL", "Check", ProcedureKind::After, "One"},
                               {"FAIL", "SetUp", ProcedureKind::Before, ""},
                               {"FAIL", "Check", ProcedureKind::After, ""}}},
                    RolesCase{"a name that is not one of the file's procedures is a test's",
                              {{"TEST", "One"}, {"FAIL", "Elsewhere"}}}));

}  // namespace
}  // namespace vorantis
