// Which tests and files a run keeps for its /TEST patterns.

#include "driver/test_selection.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vorantis {
namespace {

using Names = std::vector<std::string>;

// The name of one test, the /TEST patterns it is checked against, and whether any one of them
// should match it. The "Sub*", "*s*" case shows one matching pattern is enough. An empty pattern
// list never matches.
struct MatchCase {
  const char* name;
  Names patterns;
  bool matches;
};

// Lets gtest name each parameter by the test name followed by its patterns. The byte strings of
// the non-ASCII cases are printed as they are.
void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << c.name;
  for (const std::string& pattern : c.patterns) *out << " " << pattern;
}

class TestPatternTest : public testing::TestWithParam<MatchCase> {};

// A pattern must cover the whole name. "*" stands for any run of characters and "?" for exactly
// one. ASCII letters match in either case, and a trailing "()" on the pattern is accepted.
TEST_P(TestPatternTest, MatchesTheWholeNameWithWildcardsAndAnyCase) {
  EXPECT_EQ(MatchesTestPatterns(GetParam().name, GetParam().patterns), GetParam().matches);
}

// An empty pattern list matches nothing here. SelectTests, below, treats no patterns as keeping
// every file, so it does not simply apply this match to an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestPatternTest,
    testing::Values(MatchCase{"AddsTwo", {"AddsTwo"}, true},
                    MatchCase{"AddsTwo", {"addstwo"}, true}, MatchCase{"addsTwo", {"ADDS*"}, true},
                    MatchCase{"AddsTwo", {"AddsTwo()"}, true},  // as the console shows it
                    MatchCase{"AddsTwo", {"Adds"}, false},      // a whole name, not a part
                    MatchCase{"AddsTwo", {"*two"}, true}, MatchCase{"AddsTwo", {"*"}, true},
                    MatchCase{"AddsTwo", {"A?dsTw?"}, true},
                    MatchCase{"AddsTwo", {"AddsTwo?"}, false},  // "?" is exactly one character
                    MatchCase{"AddsTwo", {"Sub*", "*s*"}, true},
                    MatchCase{"AddsTwo", {"Sub*", "Mul?"}, false}, MatchCase{"AddsTwo", {}, false},
                    // Only ASCII letters fold: other bytes match themselves.
                    MatchCase{"Gr\xC3\xBC\xC3\x9F", {"GR\xC3\xBC\xC3\x9F"}, true},
                    MatchCase{"Gr\xC3\xBC\xC3\x9F", {"GR\xC3\x9C\xC3\x9F"}, false}));

// One selected file as "path: excluded names".
std::string Shown(const FileSelection& file, const std::string& base) {
  // Cuts off the first base.size() characters. This needs every path to begin with base, as the
  // paths that TempDir::Write returns do.
  std::string text = file.path.substr(base.size()) + ":";
  // The excluded names come in the order the file declares its tests, e.g. "AddsTwo AddsThree".
  for (const std::string& name : file.excluded) text += " " + name;
  return text;
}

// One selection: patterns are the /TEST patterns and excludes the /EXCLUDE patterns. The excludes
// default to empty, so the earlier cases can leave them out.
struct SelectionCase {
  const char* description;
  Names patterns;
  Names files;  // the selected files with their exclusions, as Shown() writes them
  // How many tests the whole selection keeps over all files. It stays 0 with neither patterns nor
  // excludes, though every file is kept. With "adds*" excluded alone it is 3: Subtracts, Joins and
  // Splits.
  int selectedTests;
  Names excludes = {};
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.description; }

class SelectTestsTest : public testing::TestWithParam<SelectionCase> {};

// Every case runs on the same three written files plus one that is never written, so only the
// patterns and excludes vary.
TEST_P(SelectTestsTest, KeepsTheFilesWithASelectedTestAndExcludesTheirOthers) {
  test_support::TempDir dir;
  // Procedures that run around the tests are not tests and are never excluded.
  const std::string math = dir.Write("math.kl",
                                     "ProcedureUnitStartup Connect()\nEndProcedure\n"
                                     "ProcedureUnit AddsTwo()\nEndProcedure\n"
                                     "ProcedureUnit AddsThree()\nEndProcedure\n"
                                     "ProcedureUnit Subtracts()\nEndProcedure\n"
                                     "ProcedureUnitShutdown Disconnect()\nEndProcedure\n");
  // Two tests that neither share a name nor a prefix with math.kl's, so a pattern like "*s" can
  // reach across two files.
  const std::string text = dir.Write("text.kl",
                                     "ProcedureUnit Joins()\nEndProcedure\n"
                                     "ProcedureUnit Splits()\nEndProcedure\n");
  // A file with no test at all. It is kept only while nothing is selected or excluded, and dropped
  // by every case that filters.
  const std::string none = dir.Write("none.kl", "Procedure Helper()\nEndProcedure\n");
  // missing.kl is never written, so SelectTests cannot read it. It still shows in every expected
  // list, in its place between math.kl and text.kl, because the files keep the order of the
  // inputs.
  const Names inputs = {math, dir.Path() + "missing.kl", text, none};
  const TestSelection selection = SelectTests(inputs, GetParam().patterns, GetParam().excludes);
  Names files;
  for (const FileSelection& file : selection.files) files.push_back(Shown(file, dir.Path()));
  // Compared as whole lists, so both the order of the files and the order of the names each one
  // excludes count.
  EXPECT_EQ(files, GetParam().files);
  EXPECT_EQ(selection.selectedTests, GetParam().selectedTests);
}

// A file that cannot be read stays in every run, so that the run reports it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectTestsTest,
    testing::Values(
        SelectionCase{"no patterns: every file whole",
                      {},
                      {"math.kl:", "missing.kl:", "text.kl:", "none.kl:"},
                      0},
        SelectionCase{"one name", {"subtracts"}, {"math.kl: AddsTwo AddsThree", "missing.kl:"}, 1},
        SelectionCase{"a pattern over two files",
                      {"*s"},
                      {"math.kl: AddsTwo AddsThree", "missing.kl:", "text.kl:"},
                      3},
        SelectionCase{"two patterns",
                      {"Adds*", "J?ins"},
                      {"math.kl: Subtracts", "missing.kl:", "text.kl: Splits"},
                      3},
        SelectionCase{"a file whose tests are all excluded is left out",
                      {"Splits"},
                      {"missing.kl:", "text.kl: Joins"},
                      1},
        SelectionCase{"start-up, shut-down and plain procedures select nothing",
                      {"Connect", "Disconnect", "Helper"},
                      {"missing.kl:"},
                      0},
        SelectionCase{"no match", {"Multiplies"}, {"missing.kl:"}, 0},
        // Excluded names are the reverse of /TEST, alone or after it.
        SelectionCase{"excluded names alone",
                      {},
                      {"math.kl: AddsTwo AddsThree", "missing.kl:", "text.kl:"},
                      3,
                      {"adds*"}},
        SelectionCase{"patterns, then excluded names",
                      {"*s"},
                      {"math.kl: AddsTwo AddsThree", "missing.kl:", "text.kl: Splits"},
                      2,
                      {"Adds*", "splits()"}},
        SelectionCase{"everything excluded", {}, {"missing.kl:"}, 0, {"*"}}));

}  // namespace
}  // namespace vorantis
