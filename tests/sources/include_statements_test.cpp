/*
 * Tests how the source scan follows IncludeFile, XIncludeFile and IncludePath statements, using
 * ScanRecorder to scan text as test.kl in a temporary directory. The tests read back the scan's
 * test entries, its assertions, its problems and its scan context. An assertion from an included
 * file carries that file's name before '@'; one from the test file carries only its line. The
 * tests cover where included entries fall, repeated includes, malformed statements, the include
 * directory carried across files, and refusal of inclusion chains back into files being scanned,
 * even through a link. They also cover the bounds on nesting depth and on total file count, and a
 * scan run under a lowered limit of open files.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>

#include "scan_recorder.h"

namespace vorantis {

namespace {

using Lines = std::vector<std::string>;

TEST(IncludeFileTest, IncludedEntriesAndAssertionsFallAtTheStatement) {
  ScanRecorder scan;
  scan.dir.Write("inc.kl", "ProcedureUnit B()\nAssert(b)");
  // Test A, the include with B, then C: entries keep source order and the count is 3.
  EXPECT_EQ(
      scan.ScanText("ProcedureUnit A()\nIncludeFile \"inc.kl\"\nProcedureUnit C()\nAssert(c)"), 3);
  EXPECT_EQ(scan.entries, (Lines{"#Vorantis_Test A", "#Vorantis_Test B", "#Vorantis_Test C"}));
  EXPECT_EQ(scan.Assertions(), (Lines{"inc.kl@2:b", "4:c"}));
  EXPECT_TRUE(scan.problems.empty());
}

TEST(IncludeFileTest, IncludeFileRepeatsAndXIncludeFileReadsOnce) {
  ScanRecorder scan;
  scan.dir.Write("inc.kl", "ProcedureUnit B()\nAssert(b)");
  // inc.kl is scanned twice, so its assertion appears twice, yet the count of tests stays 1.
  EXPECT_EQ(scan.ScanText("IncludeFile \"inc.kl\"\nIncludeFile \"inc.kl\""), 1);
  EXPECT_EQ(scan.Assertions(), (Lines{"inc.kl@2:b", "inc.kl@2:b"}));
  // The test file plus two scans of inc.kl.
  EXPECT_EQ(scan.context.ScannedFiles.size(), 3u);

  ScanRecorder once;
  once.dir.Write("inc.kl", "Assert(b)");
  // "./inc.kl" names the file already read, so it is skipped; "test.kl" is the test file itself.
  once.ScanText("XIncludeFile \"inc.kl\"\nXIncludeFile \"./inc.kl\"\nXIncludeFile \"test.kl\"");
  EXPECT_EQ(once.Assertions(), (Lines{"inc.kl@1:b"}));
  EXPECT_TRUE(once.problems.empty()) << "the test file itself is skipped silently";
}

TEST(IncludeFileTest, NameMayBeJoinedFromConstants) {
  ScanRecorder scan;
  scan.dir.Write("sub/x.kl", "Assert(x)");
  // A parenthesised sum of string literals is joined into one name.
  scan.ScanText("IncludeFile (\"sub/\" + \"x.kl\")");
  EXPECT_EQ(scan.Assertions(), (Lines{"sub/x.kl@1:x"}));
}

struct MalformedCase {
  const char* statement;
  const char* message;
};

class MalformedIncludeTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedIncludeTest, IsReportedAndHasNoEffect) {
  const MalformedCase& c = GetParam();
  ScanRecorder scan;
  scan.dir.Write("a.kl", "Assert(a)");
  scan.ScanText(std::string("\n") + c.statement);
  EXPECT_EQ(scan.problems, Lines{"warning: " + std::string(c.message) + " [test.kl:2]"})
      << c.statement;
  // A refused statement reads no file and leaves the include directory where it was.
  EXPECT_EQ(scan.context.ScannedFiles.size(), 1u);
  EXPECT_EQ(scan.context.IncludeDirectory, scan.dir.Path());
}

// Constants, two strings without '+', a trailing or doubled '+', no name, an unclosed string, a
// colon after IncludePath, a variable and a number. The lower-case "includepath" shows the keyword
// is matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedIncludeTest,
    testing::Values(
        MalformedCase{
            "IncludeFile #Dir + \"a.kl\"",
            "Constants in IncludeFile statements are not supported by Vorantis (skipping)."},
        MalformedCase{
            "includepath #Dir",
            "Constants in IncludePath statements are not supported by Vorantis (skipping)."},
        MalformedCase{"IncludeFile \"a\" \".kl\"",
                      "Syntax error in IncludeFile statement (skipping)."},
        MalformedCase{"XIncludeFile \"a.kl\" +",
                      "Syntax error in XIncludeFile statement (skipping)."},
        MalformedCase{"IncludeFile \"a\" ++ \".kl\"",
                      "Syntax error in IncludeFile statement (skipping)."},
        MalformedCase{"IncludeFile", "Syntax error in IncludeFile statement (skipping)."},
        MalformedCase{"IncludeFile \"a.kl", "Syntax error in IncludeFile statement (skipping)."},
        MalformedCase{"IncludePath : x = 1", "Syntax error in IncludePath statement (skipping)."},
        MalformedCase{"IncludeFile name$",
                      "Unexpected character in IncludeFile statement (skipping)."},
        MalformedCase{"XIncludeFile 5",
                      "Unexpected character in XIncludeFile statement (skipping)."}));

TEST(IncludeFileTest, StatementEndsAtColonAndComment) {
  ScanRecorder scan;
  scan.dir.Write("a.kl", "Assert(a)");
  // A colon ends the statement and the rest of the line is scanned, giving "1:x"; a semicolon
  // starts a comment, so y is never seen.
  scan.ScanText("IncludeFile \"a.kl\" : Assert(x)\nIncludeFile \"a.kl\" ; Assert(y)");
  EXPECT_EQ(scan.Assertions(), (Lines{"a.kl@1:a", "1:x", "a.kl@1:a"}));
}

TEST(IncludePathTest, ChangesWhereLaterNamesResolveAcrossFiles) {
  ScanRecorder scan;
  scan.dir.Write("sub/x.kl",
                 "IncludeFile \"deeper/z.kl\"");  // resolved against sub/, not x.kl's place
  scan.dir.Write("sub/deeper/z.kl", "Assert(z)");
  scan.dir.Write("sub/more/w.kl", "Assert(w)");
  scan.dir.Write("y.kl", "Assert(y)");
  // "more/" resolves against the current "sub", giving sub/more; an empty path brings later names
  // back to the test file's directory.
  scan.ScanText(
      "IncludePath \"sub\"\nIncludeFile \"x.kl\"\n"
      "IncludePath \"more/\"\nIncludeFile \"w.kl\"\n"
      "IncludePath \"\"\nIncludeFile \"y.kl\"");
  EXPECT_EQ(scan.Assertions(), (Lines{"sub/deeper/z.kl@1:z", "sub/more/w.kl@1:w", "y.kl@1:y"}));
  EXPECT_TRUE(scan.problems.empty());
}

TEST(IncludeFileTest, ProblemsInIncludesNameTheIncludeAndTheTestFile) {
  ScanRecorder scan;
  scan.dir.Write("inc.kl", "\nVorantisOptions(Thread)\nAssert(x\nProcedureUnit ()");
  scan.ScanText("IncludeFile \"inc.kl\"\nIncludeFile \"missing.kl\"");
  EXPECT_EQ(scan.problems,
            (Lines{"warning: VorantisOptions() in includefiles are ignored. [inc.kl:2]",
                   "warning: Malformed Assert() statement found. [inc.kl:3]",
                   "warning: Found ProcedureUnit keyword without a Procedure name. [inc.kl:4]",
                   "warning: Cannot read includefile (skipping) [missing.kl:-1]"}));
  // The Thread option sits in an include, so the variants stay the defaults.
  EXPECT_EQ(scan.variants, (Lines{"", " /UNICODE"}));
}

TEST(IncludeFileTest, ChainBackToAFileBeingScannedIsSkippedWithAWarning) {
  ScanRecorder scan;
  // a includes b, and b includes a, which is still open, and test.kl, the root; both are refused.
  scan.dir.Write("a.kl", "ProcedureUnit A()\n\nIncludeFile \"b.kl\"");
  scan.dir.Write("b.kl", "Assert(b)\nIncludeFile \"a.kl\"\nIncludeFile \"test.kl\"");
  // The test file's own include of itself is refused as well, and only A counts.
  EXPECT_EQ(scan.ScanText("IncludeFile \"a.kl\"\nIncludeFile \"test.kl\""), 1);
  EXPECT_EQ(scan.problems, (Lines{"warning: Recursive IncludeFile of a file that is already being "
                                  "scanned (skipping). [b.kl:2]",
                                  "warning: Recursive IncludeFile of a file that is already being "
                                  "scanned (skipping). [b.kl:3]",
                                  "warning: Recursive IncludeFile of a file that is already being "
                                  "scanned (skipping). [test.kl:2]"}));
  EXPECT_EQ(scan.Assertions(), (Lines{"b.kl@1:b"}));
}

// The system takes "/.." as "/", so such a test file can be read; its directory climbs
// above the root, which leaves a relative include name nothing to resolve on.
TEST(IncludeFileTest, TestPathClimbingAboveTheRootResolvesNoInclude) {
  ScanRecorder scan;
  scan.dir.Write("lib/checks.kli", "Assert(c)");
  scan.dir.Write("test.kl", "IncludeFile \"lib/checks.kli\"");
  // The test file is reached through a path that starts with "/..".
  scan.ScanFile("/.." + scan.dir.Path() + "test.kl");
  // The warning names an empty file, since no path could be formed.
  EXPECT_EQ(scan.problems, (Lines{"warning: Cannot read includefile (skipping) [:-1]"}));
  // Only the test file was read.
  EXPECT_EQ(scan.context.ScannedFiles.size(), 1u);
}

// Without a directory to stand on, a later name must not fall back to the current directory.
TEST(IncludePathTest, DirectoryClimbingAboveTheRootResolvesNoLaterInclude) {
  ScanRecorder scan;
  std::string up;
  // One "../" per slash; the path starts and ends with '/', so this is one step more than its
  // depth: "/tmp/x/" gives "../../../" against a depth of 2.
  for (char c : scan.dir.Path())
    if (c == '/') up += "../";
  scan.ScanText("IncludePath \"" + up +
                "\"\nIncludeFile \"x.kl\"\nIncludePath \"sub\"\nIncludeFile \"y.kl\"");
  EXPECT_EQ(scan.problems, (Lines{"warning: Cannot read includefile (skipping) [:-1]",
                                  "warning: Cannot read includefile (skipping) [:-1]"}));
}

TEST(IncludeFileTest, NonAsciiNameInAUtf8SourceFindsItsFile) {
  ScanRecorder scan;
  scan.dir.Write("\xC3\xBC.kl", "Assert(u)");
  // The byte order mark marks the source as UTF-8, and the name's bytes are used as they stand to
  // find the file.
  scan.ScanText(
      "\xEF\xBB\xBF"
      "IncludeFile \"\xC3\xBC.kl\"");
  EXPECT_EQ(scan.Assertions(), (Lines{"\xC3\xBC.kl@1:u"}));
}

}  // namespace

namespace {

TEST(IncludeFileTest, ChainThroughALinkIsCaughtToo) {
  ScanRecorder scan;
  scan.dir.Write("a.kl", "Assert(a)\nIncludeFile \"link.kl\"");
  // link.kl points at test.kl, so a.kl reaches the file being scanned under another name.
  std::filesystem::create_symlink(scan.dir.Path() + "test.kl", scan.dir.Path() + "link.kl");
  scan.ScanText("IncludeFile \"a.kl\"");
  EXPECT_EQ(scan.problems,
            (std::vector<std::string>{"warning: Recursive IncludeFile of a file that is already "
                                      "being scanned (skipping). [a.kl:2]"}));
  EXPECT_EQ(scan.Assertions(), (std::vector<std::string>{"a.kl@1:a"}));
}

}  // namespace

namespace {

// Lowers the limit of open files for its lifetime.
class OpenFileLimit {
 public:
  // Lowers only the soft limit and keeps the old values to put back.
  explicit OpenFileLimit(rlim_t limit) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  // Restores the saved limits, so later tests run with the original number of open files.
  ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// "c12.kli" and the like.
std::string Include(std::string_view prefix, int number) {
  std::string name(prefix);
  name += std::to_string(number);
  return name + ".kli";
}

// One statement per line.
std::string IncludeStatement(std::string_view prefix, int number) {
  return std::string("IncludeFile \"") + Include(prefix, number) + "\"\n";
}

// A chain of includes, each file with an assertion: the compiler refuses more than 64 files
// below its main source, so the scan stops where it does, with one warning. No file stays
// open while its includes are scanned, so even 24 open files are plenty; the first include
// is longer than one piece of the reader, so its end is read after the files below it.
TEST(IncludeFileTest, AChainEndsAt64FilesWithoutHoldingAFileOpenPerLevel) {
  ScanRecorder scan;
  for (int level = 1; level <= 70; ++level) {
    std::string text = IncludeStatement("c", level + 1);
    if (level == 1) text += std::string(300000, ';') + "\n";
    scan.dir.Write(Include("c", level), text + "Assert(" + Include("c", level) + ")\n");
  }
  {
    // The lowered limit lasts only for the scan; the closing brace restores it before the checks.
    OpenFileLimit limit(24);
    scan.ScanText("IncludeFile \"c1.kli\"\nAssert(t)\n");
  }
  // The include in c63 of c64 is refused, so c64 to c70 are never read.
  EXPECT_EQ(scan.problems,
            (Lines{"warning: Include files nested too deeply (more than 64 levels, skipping). "
                   "[c63.kli:1]"}));
  Lines expected;
  // Each file's assertion follows its include, so the deepest file reports first: c63 down to c2.
  for (int level = 63; level >= 2; --level)
    expected.push_back(Include("c", level) + "@2:" + Include("c", level));
  expected.push_back("c1.kli@3:c1.kli");
  // The test file's assertion comes last, after everything its include brought in.
  expected.push_back("2:t");
  EXPECT_EQ(scan.Assertions(), expected);
}

// Ten includes of the next file per file over five levels would be 111110 files to read; the
// scan stops after 10000, with one warning.
TEST(IncludeFileTest, IncludesThatMultiplyEndAfterTenThousandFiles) {
  ScanRecorder scan;
  // Each of l1 to l5 includes the next file ten times: 10+100+1000+10000+100000 = 111110 reads
  // without a bound.
  for (int level = 1; level <= 5; ++level) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += IncludeStatement("l", level + 1);
    scan.dir.Write(Include("l", level), text);
  }
  scan.dir.Write("l6.kli", "Assert(leaf)\n");
  scan.ScanText("IncludeFile \"l1.kli\"\nProcedureUnit Last()\n");
  ASSERT_EQ(scan.problems.size(), 1u);
  // Which file hits the bound depends on where the count runs out, so only the start of the
  // message is checked.
  EXPECT_TRUE(scan.problems[0].starts_with(
      "warning: Too many include files (more than 10000, skipping the rest). [l"))
      << scan.problems[0];
  // The test file plus the 10000 includes allowed.
  EXPECT_EQ(scan.context.ScannedFiles.size(), 10001u);
  EXPECT_EQ(scan.entries, Lines{"#Vorantis_Test Last"}) << "the scan goes on after the bound";
}

}  // namespace

}  // namespace vorantis
