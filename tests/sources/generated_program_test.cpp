/*
 * Tests WriteTestProgram, which reads one test source and writes a generated program file. It also
 * fills the compiler variants and, on request, the list of test names, and sends problems to a
 * TestProgramReporter. Its result is the number of tests found, 0 when a file holds none, and -1
 * when the source cannot be read, the output cannot be created or the path cannot be included.
 * ReportRecorder flattens each report into one string so whole report lists can be compared.
 * WithoutFramework and Tables cut the generated text down to the part a test compares.
 */
#include "sources/generated_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "execution/framework_text.h"
#include "support/temp_dir.h"

namespace vorantis {

using vorantis::test_support::TempDir;

namespace {

// Binary mode keeps the "\r\n" line ends the generated file is compared on; a file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Records what the writer reports, as "kind: message [file:line]".
class ReportRecorder : public TestProgramReporter {
 public:
  // The second argument is not recorded; only message, file and line appear in the text.
  void RecordParserError(std::string_view message, const std::string&, const std::string& file,
                         int line) override {
    reports.push_back("error: " + std::string(message) + " [" + file + ":" + std::to_string(line) +
                      "]");
  }
  void RecordParserWarning(std::string_view message, const std::string&, const std::string& file,
                           int line) override {
    reports.push_back("warning: " + std::string(message) + " [" + file + ":" +
                      std::to_string(line) + "]");
  }
  void RecordSkippedFile(const std::string& testFile) override {
    reports.push_back("skipped: " + testFile);
  }

  std::vector<std::string> reports;
};

// The generated file with the framework include cut out, checked in one piece beside it.
std::string WithoutFramework(const std::string& generated) {
  // The framework text is swapped for a placeholder, so expected.kl holds only the generated part
  // and need not change with the framework.
  std::string framework(vorantis::FrameworkText());
  std::size_t at = generated.find(framework);
  // A missing framework still yields text, and the prefix makes the comparison fail with a
  // readable diff instead of a bad substr.
  if (at == std::string::npos) return "framework include missing:\n" + generated;
  return generated.substr(0, at) + "@FRAMEWORK@" + generated.substr(at + framework.size());
}

TEST(GeneratedProgram, MatchesTheExpectedFileLineForLine) {
  std::filesystem::path fixtures = std::filesystem::path(SOURCES_FIXTURES) / "generated";
  TempDir out;
  ReportRecorder reporter;
  // Both outputs start with stale content to show the writer replaces them rather than appending
  // to them.
  CompilerVariants variants{"left over"};
  std::vector<std::string> testNames{"left over"};
  {
    // Relative paths, so that the file does not depend on where the repository lies.
    vorantis::test_support::CurrentDirectory inFixtures(fixtures);
    EXPECT_EQ(
        WriteTestProgram("tests.kl", out.Path() + "generated.kl", variants, reporter, &testNames),
        3);
  }
  EXPECT_EQ(WithoutFramework(ReadBytes(out.Path() + "generated.kl")),
            ReadBytes((fixtures / "expected.kl").string()));
  // The two default variants, plus their "/THREAD" forms that the fixture's options ask for.
  EXPECT_EQ(variants, (CompilerVariants{"", " /UNICODE", " /THREAD", " /UNICODE /THREAD"}));
  EXPECT_EQ(testNames, (std::vector<std::string>{"Helper", "Compares", "Counts"}))
      << "the tests only, in the order found, includes too";
  EXPECT_TRUE(reporter.reports.empty());
}

// The tables of a generated program, from the line after "DataSection" to its end.
std::string Tables(const std::string& generated) {
  // 13 is the length of "DataSection\r\n" (11 letters plus CR and LF); without the marker the
  // whole text is returned, so the comparison shows what came out.
  std::size_t at = generated.find("DataSection\r\n");
  return at == std::string::npos ? generated : generated.substr(at + 13);
}

// Every table set without assertions ends like this: the list end marker, then an assertion table
// holding one entry of -1 and two empty strings.
const std::string kEmptyAssertions =
    "  Data.i #Vorantis_ListEnd\r\n\r\n  Vorantis_Assertions:\r\n"
    "  Data.i -1\r\n  Data.s \"\"\r\n  Data.s \"\"\r\n\r\nEndDataSection\r\n\r\n";

TEST(GeneratedProgram, FilesWithoutTestsAreSkippedAndStillComplete) {
  struct Case {
    // In the third case nothing is written, so the writer must cope with a missing test file.
    const char* source;  // nullptr: the test file does not exist
    int result;
    std::string tables;
    std::vector<std::string> reports;
  } cases[] = {
      {"; nothing to test\r\n", 0, "  Vorantis_Tests:\r\n" + kEmptyAssertions, {"skipped: @"}},
      {"ProcedureUnitStartup Up()\nEndProcedure\nProcedureUnitAfter Down()\nEndProcedure\n",
       0,
       "  Vorantis_Tests:\r\n"
       "  CompilerIf Defined(Up, #KL_Procedure)\r\n    Data.i #Vorantis_Startup\r\n"
       "    Data.s \"Up\"\r\n    Data.i @Up()\r\n  CompilerEndIf\r\n"
       "  CompilerIf Defined(Down, #KL_Procedure)\r\n    Data.i #Vorantis_After\r\n"
       "    Data.s \"Down\"\r\n    Data.i @Down()\r\n  CompilerEndIf\r\n" +
           kEmptyAssertions,
       {"skipped: @"}},
      {nullptr,
       -1,
       "  Vorantis_Tests:\r\n" + kEmptyAssertions,
       {"error: Cannot read sourcefile. [@:-1]"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string testFile = dir.Path() + "test.kl";
    // Only cases with a source create the file.
    if (c.source) dir.Write("test.kl", c.source);
    ReportRecorder reporter;
    CompilerVariants variants;
    // Startup and after procedures are listed in the tables, each inside CompilerIf, but they
    // count as no test, so the second case also returns 0 and is reported skipped.
    EXPECT_EQ(WriteTestProgram(testFile, dir.Path() + "generated.kl", variants, reporter),
              c.result);
    // Even the unreadable source yields a complete generated file, with empty tables.
    std::string generated = ReadBytes(dir.Path() + "generated.kl");
    EXPECT_EQ(Tables(generated), c.tables) << testFile;
    std::vector<std::string> reports;
    // The temporary directory is known only at run time, so each expected report carries one '@'
    // that is replaced by the test file path.
    for (std::string report : c.reports)
      reports.push_back(report.replace(report.find('@'), 1, testFile));
    EXPECT_EQ(reporter.reports, reports);
  }
}

TEST(GeneratedProgram, AFileThatCannotBeCreatedIsAParserErrorAndNothingIsScanned) {
  TempDir dir;
  std::string testFile = dir.Write("test.kl", "ProcedureUnit One()\nEndProcedure\n");
  ReportRecorder reporter;
  CompilerVariants variants;
  // The output's parent directory does not exist, so the file cannot be created and the result is
  // -1.
  EXPECT_EQ(WriteTestProgram(testFile, dir.Path() + "missing/generated.kl", variants, reporter),
            -1);
  EXPECT_EQ(reporter.reports,
            std::vector<std::string>{"error: Cannot create temporary source file. [" + testFile +
                                     ":-1]"});
  // The writer does not create the missing directory.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "missing"));
}

// The include statement of the generated program names the test file in a string constant,
// which can hold neither a double quote nor a line break: such a file is refused by name.
TEST(GeneratedProgram, APathNoIncludeCanNameIsAParserErrorAndNothingIsWritten) {
  TempDir dir;
  // One name each with a double quote, a line feed and a carriage return.
  for (const char* name : {"say \"hi\".kl", "two\nlines.kl", "cr\r.kl"}) {
    std::string testFile = dir.Write(name, "ProcedureUnit One()\nEndProcedure\n");
    ReportRecorder reporter;
    // Stale variants go in; the check below shows they are reset to the two defaults even though
    // the file is refused.
    CompilerVariants variants{"left over"};
    EXPECT_EQ(WriteTestProgram(testFile, dir.Path() + "generated.kl", variants, reporter), -1);
    EXPECT_EQ(reporter.reports,
              std::vector<std::string>{"error: Cannot include a file whose path holds a double "
                                       "quote or a line break. [" +
                                       testFile + ":-1]"});
    EXPECT_EQ(variants, (CompilerVariants{"", " /UNICODE"}));
    // A refused path leaves no generated file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "generated.kl"));
  }
}

TEST(GeneratedProgram, EveryTestFileStartsFromTheTwoDefaultVariants) {
  TempDir dir;
  // NoUnicode drops " /UNICODE" and Thread adds " /THREAD".
  std::string threaded = dir.Write(
      "threaded.kl", "VorantisOptions(NoUnicode, Thread)\nProcedureUnit A()\nEndProcedure\n");
  std::string plain = dir.Write("plain.kl", "ProcedureUnit B()\nEndProcedure\n");
  ReportRecorder reporter;
  CompilerVariants variants;
  EXPECT_EQ(WriteTestProgram(threaded, dir.Path() + "1.kl", variants, reporter), 1);
  EXPECT_EQ(variants, (CompilerVariants{"", " /THREAD"}));
  // The options of the first file do not carry over: the plain file gets the defaults again.
  EXPECT_EQ(WriteTestProgram(plain, dir.Path() + "2.kl", variants, reporter), 1);
  EXPECT_EQ(variants, (CompilerVariants{"", " /UNICODE"}));
}

TEST(GeneratedProgram, ReplacesAnEarlierFileAndKeepsNonAsciiStatementBytes) {
  TempDir dir;
  std::string testFile = dir.Write(
      "test.kl", "ProcedureUnit T()\n  Assert(a$ = \"\xC3\xA9t\xC3\xA9\")\nEndProcedure\n");
  // An earlier, longer output; after writing, no run of 21 'x' may remain, so the old bytes were
  // truncated rather than partly overwritten.
  std::string generatedFile = dir.Write("generated.kl", std::string(100000, 'x'));
  ReportRecorder reporter;
  CompilerVariants variants;
  EXPECT_EQ(WriteTestProgram(testFile, generatedFile, variants, reporter), 1);
  std::string generated = ReadBytes(generatedFile);
  EXPECT_EQ(generated.find('x' + std::string(20, 'x')), std::string::npos);
  EXPECT_TRUE(
      generated.starts_with("\xEF\xBB\xBF\r\n; Vorantis framework - autogenerated file\r\n"));
  // The assertion entry is its line number 2, the file path, and the statement as a string in
  // which each double quote becomes +Chr(34)+ and the UTF-8 bytes stay as they were.
  EXPECT_NE(generated.find("  Data.i 2\r\n  Data.s \"" + testFile +
                           "\"\r\n"
                           "  Data.s \"a$ = \"+Chr(34)+\"\xC3\xA9t\xC3\xA9\"+Chr(34)+\"\"\r\n"),
            std::string::npos);
}

}  // namespace

}  // namespace vorantis
