// Counts files as the toolchain writes them, and those a launch that was cut short or a foreign
// compiler leaves: only a whole file of the known version adds anything.

#include "report/line_coverage.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace vorantis {
namespace {

using test_support::TempDir;

struct CountsCase {
  const char* name;
  std::string text;
  bool added;
};

TEST(LineCoverageTest, OnlyAWholeCountsFileOfVersionOneIsAdded) {
  const std::string whole = "korvalang-coverage 1\nfile /p/a b.kli\n3 1\n7 0\nend\n";
  const CountsCase cases[] = {
      {"whole", whole, true},
      {"empty: the program wrote none", "", false},
      {"another version", "korvalang-coverage 2\nfile /p/a b.kli\n3 1\nend\n", false},
      {"cut short before end", "korvalang-coverage 1\nfile /p/a b.kli\n3 1\n", false},
      {"a count before any file", "korvalang-coverage 1\n3 1\nend\n", false},
      {"a count that is no number", "korvalang-coverage 1\nfile /p/x\n3 x\nend\n", false},
      {"a negative count", "korvalang-coverage 1\nfile /p/x\n3 -1\nend\n", false},
  };
  for (const CountsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    LineCounts counts{{"/p/a b.kli", {{3, 2}}}};
    EXPECT_EQ(AddCountsFile(dir.Write("counts", c.text), counts), c.added);
    const LineCounts expected = c.added ? LineCounts{{"/p/a b.kli", {{3, 3}, {7, 0}}}}
                                        : LineCounts{{"/p/a b.kli", {{3, 2}}}};
    EXPECT_EQ(counts, expected);
  }
}

// Spellings of one path add up; the generated program, the residents and the test files go.
TEST(LineCoverageTest, FilesUnderTestAreTheIncludesRelativeToTheBase) {
  const LineCounts all{{"/base/lib/x.kli", {{2, 1}, {4, 0}}},
                       {"/tmp/run/gen.kl", {{9, 1}}},
                       {"/k/residents/Vorantis.res", {{1, 1}}},
                       {"/base/tests/t.kl", {{5, 1}}},
                       {"/other/y.kli", {{1, 0}}}};
  TempDir dir;
  LineCounts normal;
  ASSERT_TRUE(AddCountsFile(dir.Write("c",
                                      "korvalang-coverage 1\nfile /base/lib/../lib/x.kli\n2 1\n"
                                      "file /base/lib/x.kli\n2 1\n4 0\nend\n"),
                            normal));
  EXPECT_EQ(normal, (LineCounts{{"/base/lib/x.kli", {{2, 2}, {4, 0}}}}));
  const LineCounts kept = FilesUnderTest(all, {"/base/tests/t.kl"}, "/tmp/run/", "/base/");
  EXPECT_EQ(kept, (LineCounts{{"lib/x.kli", {{2, 1}, {4, 0}}}, {"../other/y.kli", {{1, 0}}}}));
  EXPECT_EQ(CoverageFigures(CoverageOf(kept)), "1 of 3 lines (33.3 %) in 2 files");
  EXPECT_EQ(CoverageOf(kept)[1].neverRun, std::vector<int>{4});
}

}  // namespace
}  // namespace vorantis
