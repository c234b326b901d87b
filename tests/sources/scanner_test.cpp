/*
 * Drives ScanSourceFile through ScanRecorder over sources written to a temporary file, and checks
 * three outputs: the entries for test procedures, the recorded assertions with their lines, and
 * the warnings and errors. Parameterised suites cover procedure keywords, malformed statements,
 * assertion text and option statements that change the compiler variants. Single tests cover
 * unreadable files, byte order marks, large and binary input, Latin-1 text, NUL bytes and line
 * numbering across the scanner's blocks and read pieces. The value ScanText returns is the number
 * of new plain test procedures.
 */
#include "sources/scanner.h"

#include <gtest/gtest.h>

#include "scan_recorder.h"

namespace vorantis {

namespace {

using Lines = std::vector<std::string>;

// count is what ScanText returns. It includes only ProcedureUnit tests, so a source with only
// Startup, Shutdown, Before and After procedures expects 0 even though it writes four entries.
struct EntryCase {
  const char* source;
  Lines entries;
  int count;
};

class TestProcedureTest : public testing::TestWithParam<EntryCase> {};

TEST_P(TestProcedureTest, WritesOneEntryPerNewTestProcedure) {
  // Every case also expects no problems, so a keyword that is rejected must stay silent, not warn.
  const EntryCase& c = GetParam();
  ScanRecorder scan;
  EXPECT_EQ(scan.ScanText(c.source), c.count);
  EXPECT_EQ(scan.entries, c.entries) << c.source;
  EXPECT_EQ(scan.problems, Lines{});
}

// ScanRecorder joins kind and name with a blank. This prefix carries that blank, so kTest + "Foo"
// equals "#Vorantis_Test Foo".
const char* const kTest = "#Vorantis_Test ";

// The keyword may carry a type suffix with blanks or tabs around its dot, and ":" starts a new
// statement on the same line. A character constant in single quotes does not hide the statement
// after it. An unterminated string ends at the line end, so B on the next line is found. For a
// repeated name, the first keyword decides both the entry and the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestProcedureTest,
    testing::Values(
        EntryCase{"ProcedureUnit Foo()\nEndProcedureUnit", {std::string(kTest) + "Foo"}, 1},
        EntryCase{"PROCEDUREUNIT Foo()", {std::string(kTest) + "Foo"}, 1},
        EntryCase{"ProcedureUnit.i Foo()", {std::string(kTest) + "Foo"}, 1},
        EntryCase{"ProcedureUnit . s\tBar_2()", {std::string(kTest) + "Bar_2"}, 1},
        EntryCase{"  ProcedureUnit\tA():ProcedureUnit B()",
                  {std::string(kTest) + "A", std::string(kTest) + "B"},
                  2},
        // Not at the start of a word, inside comments and constants: nothing.
        EntryCase{"MyProcedureUnit Foo()\n_ProcedureUnit F()\n1ProcedureUnit G()", {}, 0},
        EntryCase{"ProcedureUnit_x Foo()\nProcedureUnitX Foo()", {}, 0},
        EntryCase{"; ProcedureUnit Foo()\nx$ = \"ProcedureUnit Foo()\"", {}, 0},
        EntryCase{"c = 'ProcedureUnit' : ProcedureUnit Foo()", {std::string(kTest) + "Foo"}, 1},
        EntryCase{"s$ = \"unterminated ProcedureUnit A()\nProcedureUnit B()",
                  {std::string(kTest) + "B"},
                  1},
        EntryCase{"ProcedureUnitStartup S()\nProcedureUnitShutdown D()\nProcedureUnitBefore B()\n"
                  "ProcedureUnitAfter A()",
                  {"#Vorantis_Startup S", "#Vorantis_Shutdown D", "#Vorantis_Before B",
                   "#Vorantis_After A"},
                  0},
        // A name seen before, with any keyword and in any case, gives no second entry.
        EntryCase{
            "ProcedureUnit Foo()\nProcedureUnitStartup foo()", {std::string(kTest) + "Foo"}, 1},
        EntryCase{"ProcedureUnitStartup foo()\nProcedureUnit Foo()", {"#Vorantis_Startup foo"}, 0},
        // Every branch of a compile-time condition counts.
        EntryCase{"CompilerIf 0\nProcedureUnit A()\nCompilerElse\nProcedureUnit B()\nCompilerEndIf",
                  {std::string(kTest) + "A", std::string(kTest) + "B"},
                  2}));

struct ProblemCase {
  const char* source;
  Lines problems;
};

class ScannerWarningTest : public testing::TestWithParam<ProblemCase> {};

// The warning carries the line of the statement's start.
TEST_P(ScannerWarningTest, ReportsMalformedStatementsWithTheirLine) {
  const ProblemCase& c = GetParam();
  ScanRecorder scan;
  scan.ScanText(c.source);
  EXPECT_EQ(scan.problems, c.problems) << c.source;
  // A malformed statement is reported but never recorded as an assertion.
  EXPECT_EQ(scan.context.Assertions.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerWarningTest,
    testing::Values(
        ProblemCase{"ProcedureUnit ()",
                    {"warning: Found ProcedureUnit keyword without a Procedure name. [test.kl:1]"}},
        ProblemCase{
            "\r\n\nprocedureunitafter",
            {"warning: Found ProcedureUnitAfter keyword without a Procedure name. [test.kl:3]"}},
        ProblemCase{"ProcedureUnit.i\n",
                    {"warning: Found ProcedureUnit keyword without a Procedure name. [test.kl:1]"}},
        ProblemCase{"Assert(a = b\n, \"m\")",
                    {"warning: Malformed Assert() statement found. [test.kl:1]"}},
        ProblemCase{"x\nAssert(a = \"b)",
                    {"warning: Malformed Assert() statement found. [test.kl:2]"}},
        ProblemCase{"Assert(a ; comment)",
                    {"warning: Malformed Assert() statement found. [test.kl:1]"}},
        ProblemCase{"Assert((a = b)", {"warning: Malformed Assert() statement found. [test.kl:1]"}},
        ProblemCase{"AssertString(a$)",
                    {"warning: Malformed AssertString() statement found. [test.kl:1]"}},
        ProblemCase{"AssertString(a$, \"b\"",
                    {"warning: Malformed AssertString() statement found. [test.kl:1]"}},
        ProblemCase{"AssertEqual(n)",
                    {"warning: Malformed AssertEqual() statement found. [test.kl:1]"}},
        ProblemCase{"AssertClose(x, 3.14)",
                    {"warning: Malformed AssertClose() statement found. [test.kl:1]"}},
        ProblemCase{"AssertClose(x, 3.14,\n 0.01)",
                    {"warning: Malformed AssertClose() statement found. [test.kl:1]"}},
        // Statements without "(" are not statements and stay silent.
        ProblemCase{"Assert x\nAssertString\nVorantisOptions Thread", {}}));

struct AssertionCase {
  const char* source;
  Lines assertions;
};

class AssertionTest : public testing::TestWithParam<AssertionCase> {};

// Each recorded text is the statement rewritten as a condition, not the source verbatim.
TEST_P(AssertionTest, RecordsTheStatementText) {
  const AssertionCase& c = GetParam();
  ScanRecorder scan;
  scan.ScanText(c.source);
  EXPECT_EQ(scan.Assertions(), c.assertions) << c.source;
  EXPECT_EQ(scan.problems, Lines{});
}

// Blanks around an argument are trimmed but tabs are kept ("Assert(\tx\t)" keeps both tabs).
// Commas and ")" inside strings or nested calls do not end an argument. AssertString and
// AssertEqual join their first two arguments with " = " and drop any message. AssertClose writes
// Abs(actual - expected) <= tolerance, and brackets an operand that has + or - outside parentheses
// and strings: "a + b" becomes (a + b) and -1.5 becomes (-1.5), while f(a - b) and "-" stay bare.
// A keyword preceded by a letter, digit or "_" is part of a word and is skipped, whereas "#" or a
// byte above 127 before it does not hide it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssertionTest,
    testing::Values(
        AssertionCase{"Assert(a = b, \"Message\")", {"1:a = b"}}, AssertionCase{"Assert()", {"1:"}},
        AssertionCase{"Assert(Len(a$) = 3, \"length\")", {"1:Len(a$) = 3"}},
        AssertionCase{"Assert(x = \")\")", {"1:x = \")\""}},
        AssertionCase{"Assert(c = ',', \"m\")", {"1:c = ','"}},
        AssertionCase{"Assert  (  x  )", {"1:x"}}, AssertionCase{"Assert(\tx\t)", {"1:\tx\t"}},
        AssertionCase{"Test.Assert(x)\nassert(y)", {"1:x", "2:y"}},
        AssertionCase{"If a : Assert(a, \"1\") : Assert(b) : EndIf", {"1:a", "1:b"}},
        AssertionCase{"; Assert(x)\ns$ = \"Assert(x)\"\nMyAssert(x)", {}},
        AssertionCase{"AssertString( a$ , b$ )", {"1:a$ = b$"}},
        AssertionCase{"AssertString(a$, \"abc\", \"message\")", {"1:a$ = \"abc\""}},
        AssertionCase{"AssertString(f(1, 2), \"3\")", {"1:f(1, 2) = \"3\""}},
        AssertionCase{"Assert(x) ; Assert(y)", {"1:x"}},
        AssertionCase{"AssertEqual(Balance(\"r\"), 1354)", {"1:Balance(\"r\") = 1354"}},
        AssertionCase{"assertequal( a + b , c * 2 , \"sum\")", {"1:a + b = c * 2"}},
        // The distance is written so that it means what is checked, whatever the operands.
        AssertionCase{"AssertClose(Area(r), 3.14159, 0.001)",
                      {"1:Abs(Area(r) - 3.14159) <= 0.001"}},
        AssertionCase{"AssertClose(a + b, c - d, e / 2, \"m\")",
                      {"1:Abs((a + b) - (c - d)) <= e / 2"}},
        AssertionCase{"AssertClose(x\\y, -1.5, #Tolerance)",
                      {"1:Abs(x\\y - (-1.5)) <= #Tolerance"}},
        AssertionCase{"AssertClose(f(a - b), \"-\", t)", {"1:Abs(f(a - b) - \"-\") <= t"}},
        // CR LF, a lone CR and a lone LF each end one line.
        AssertionCase{"\r\nAssert(a)\rAssert(b)\nAssert(c)\r\n\r\nAssert(d)",
                      {"2:a", "3:b", "4:c", "6:d"}},
        AssertionCase{"\xEF\xBB\xBF"
                      "Assert(a)\n; x\nAssert(b)",
                      {"1:a", "3:b"}},
        AssertionCase{"s$ = \"x\" : Assert(s$ = \"x\")", {"1:s$ = \"x\""}},
        // Bytes above 127 end a word; a word that runs over 16-byte blocks hides its keyword.
        AssertionCase{"\xC3\xA9"
                      "Assert(p1)",
                      {"1:p1"}},
        AssertionCase{
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaAssert(no) Assert(p2)",
            {"1:p2"}},
        AssertionCase{"aaaaaaaaaaaaaaa"
                      "\xE9"
                      "Assert(p3)\n0123456789abcdef_Assert(no)",
                      {"1:p3"}},
        AssertionCase{"x = 1Assert(no) + #Assert(p5)", {"1:p5"}},
        AssertionCase{"Assert(p7)Assert(p8)", {"1:p7", "1:p8"}}));

struct OptionCase {
  const char* source;
  Lines variants;
};

// The recorder starts with the two variants "" and " /UNICODE".
class OptionStatementTest : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionStatementTest, ChangesTheVariantsOfTheTestFile) {
  const OptionCase& c = GetParam();
  ScanRecorder scan;
  scan.ScanText(c.source);
  EXPECT_EQ(scan.variants, c.variants) << c.source;
  EXPECT_EQ(scan.problems, Lines{});
}

// Thread appends " /THREAD" to a copy of each variant, doubling the list from 2 to 4. NoUnicode
// removes the " /UNICODE" variant. SubSystem[x] adds a copy with " /SUBSYSTEM x" and drops the
// blanks inside the brackets ("Gtk 3" gives Gtk3). A statement with an empty field and an unclosed
// bracket, or without "(", leaves the variants as they were, with no problem. The last case
// expects a Thread option after NoUnicode to apply even though no ")" follows it at the end of the
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionStatementTest,
    testing::Values(
        OptionCase{"VorantisOptions(Thread)", {"", " /UNICODE", " /THREAD", " /UNICODE /THREAD"}},
        OptionCase{"VorantisOptions(NoUnicode, SubSystem[OpenGL])", {"", " /SUBSYSTEM OpenGL"}},
        OptionCase{"vorantisoptions ( noUNICODE , subsystem[ Gtk 3 ] )", {"", " /SUBSYSTEM Gtk3"}},
        OptionCase{"VorantisOptions(Debugger,,SubSystem[x)", {"", " /UNICODE"}},
        OptionCase{"VorantisOptions Thread", {"", " /UNICODE"}},
        OptionCase{"VorantisOptions(NoUnicode)\nVorantisOptions(Thread", {"", " /THREAD"}}));

// Starting from two variants, five doublings reach 64. The remaining Thread fields are ignored,
// and one warning is given for the statement.
TEST(OptionStatementLimitTest, StopsDoublingBeforeMemoryRunsOut) {
  ScanRecorder scan;
  std::string fields = "VorantisOptions(Thread";
  for (int i = 0; i < 40; ++i) fields += ",Thread";
  scan.ScanText(fields + ")");
  EXPECT_EQ(scan.variants.size(), 64u);
  ASSERT_FALSE(scan.problems.empty());
  EXPECT_EQ(
      scan.problems[0],
      "warning: Too many compiler variants in VorantisOptions() (ignoring the rest). [test.kl:1]");
}

// Both an absent file and a directory return -1 and record an error with line -1. The directory's
// path is shown with the trailing separator that MakeDirectory gives it.
TEST(ScanSourceFileTest, UnreadableTestFileIsAParserError) {
  ScanRecorder scan;
  EXPECT_EQ(scan.ScanFile(scan.dir.Path() + "missing.kl"), -1);
  EXPECT_EQ(scan.ScanFile(scan.dir.MakeDirectory("dir.kl")), -1);
  EXPECT_EQ(scan.problems, (Lines{"error: Cannot read sourcefile. [missing.kl:-1]",
                                  "error: Cannot read sourcefile. [dir.kl/:-1]"}));
  EXPECT_TRUE(scan.context.ScannedFiles.empty());
}

TEST(ScanSourceFileTest, EmptyFileHasNoTestsAndNoProblems) {
  ScanRecorder scan;
  // Both scans return 0, and a file holding only a byte order mark counts as empty.
  EXPECT_EQ(scan.ScanText(""), 0);
  EXPECT_EQ(scan.ScanText("\xEF\xBB\xBF"), 0);
  EXPECT_TRUE(scan.problems.empty());
  // ScanFile resets the context before each scan, so only the file of the last scan is listed.
  EXPECT_EQ(scan.context.ScannedFiles.size(), 1u);
}

TEST(ScanSourceFileTest, Utf16SourceIsScannedAsBytesAndFindsNothing) {
  std::string utf16 = "\xFF\xFE";
  // Each character is followed by a zero byte, so no keyword is spelled out as consecutive bytes.
  for (char c : std::string("ProcedureUnit Foo()\r\nAssert(x)")) utf16 += std::string{c, '\0'};
  ScanRecorder scan;
  EXPECT_EQ(scan.ScanText(utf16), 0);
  EXPECT_TRUE(scan.entries.empty());
  EXPECT_TRUE(scan.context.Assertions.empty());
}

TEST(ScanSourceFileTest, ByteOrderMarksAreSkippedBeforeTheFirstKeyword) {
  // The UTF-8, UTF-16 big-endian, UTF-32 little-endian and UTF-32 big-endian marks. Those holding
  // zero bytes are built with an explicit length so that the zero bytes are kept.
  for (std::string mark : {std::string("\xEF\xBB\xBF"), std::string("\xFE\xFF"),
                           std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4)}) {
    ScanRecorder scan;
    EXPECT_EQ(scan.ScanText(mark + "ProcedureUnit A()"), 1) << mark.size();
  }
}

TEST(ScanSourceFileTest, EnormousLineAndBinaryBytesAreScannedToTheEnd) {
  // A single 8 MiB line with no line end, so the keyword stands at the very end of the file.
  std::string source(8 << 20, 'x');
  source += " ProcedureUnit Last()";
  std::string binary;
  for (int i = 0; i < 1 << 16; ++i) binary += static_cast<char>((i * 131) ^ (i >> 3));
  ScanRecorder scan;
  // The generated bytes come first, so their random line ends, quotes and semicolons must not stop
  // the scan before the keyword.
  EXPECT_EQ(scan.ScanText(binary + "\n" + source), 1);
  EXPECT_EQ(scan.entries.back(), "#Vorantis_Test Last");
}

TEST(ScanSourceFileTest, NonUtf8StatementTextIsReadAsLatin1) {
  ScanRecorder scan;
  // The byte E4 alone is not valid UTF-8, so it is read as Latin-1 and recorded as its UTF-8 form
  // C3 A4. The second line is already valid UTF-8 and is kept as written.
  scan.ScanText("Assert(s$ = \"\xE4\")\nAssert(t$ = \"\xC3\xA4\")");
  EXPECT_EQ(scan.Assertions(), (Lines{"1:s$ = \"\xC3\xA4\"", "2:t$ = \"\xC3\xA4\""}));
}

TEST(ScanSourceFileTest, KeywordAfterAStatementThatStoppedInsideAWordIsFound) {
  // The statement handler stops on "x"; the next byte starts afresh.
  ScanRecorder scan;
  // "Assert x" has no "(" and is dropped silently. "Assert(y)" is then found although a letter
  // stands right before it.
  scan.ScanText("Assert xAssert(y)");
  EXPECT_EQ(scan.Assertions(), (Lines{"1:y"}));
}

}  // namespace

namespace {

TEST(ScanSourceFileTest, NulBytesDoNotEndCommentsOrConstants) {
  ScanRecorder scan;
  using namespace std::string_literals;
  // The string literal keeps the embedded zero bytes. A NUL inside the comment or the string ends
  // neither, so both Assert(no) stay hidden.
  scan.ScanText(
      "; a comment with a NUL \0 byte and Assert(no)\ns$ = \"\0 Assert(no)\" : Assert(yes)"s);
  EXPECT_EQ(scan.Assertions(), (std::vector<std::string>{"2:yes"}));
}

}  // namespace

namespace {

// A source of many lines of varied length and line ends (LF, CR LF, lone CR), with an
// assertion on every seventh line. Lines cross the scanner's 16-byte blocks and its
// read pieces at every offset; each assertion must still get its own line number.
struct GeneratedSource {
  // The whole source, with its line ends.
  std::string text;
  std::vector<std::string> assertions;  // "line:statement"
};

GeneratedSource ManyLines(int count, const std::vector<const char*>& lineEnds) {
  GeneratedSource source;
  for (int line = 1; line <= count; ++line) {
    std::string body = "x = " + std::string(static_cast<std::size_t>((line * 37) % 61), 'y');
    if (line % 7 == 0) {
      body += " : Assert(v" + std::to_string(line) + ") ; Assert(no)";
      source.assertions.push_back(std::to_string(line) + ":v" + std::to_string(line));
    } else if (line % 5 == 0) {
      body += " : s$ = \"Assert(no) ; \" + 'q'";
    }
    source.text += body + lineEnds[static_cast<std::size_t>(line) % lineEnds.size()];
  }
  return source;
}

TEST(LineNumberTest, StaysRightAcrossBlocksAndReadPieces) {
  // The size check ensures the source is longer than three times 128 KiB, as the message requires.
  GeneratedSource source = ManyLines(20000, {"\n", "\r\n", "\r", "\r\n", "\n"});
  ASSERT_GT(source.text.size(), 3u * 128 * 1024) << "must span several read pieces";
  ScanRecorder scan;
  scan.ScanText(source.text);
  EXPECT_EQ(scan.Assertions(), source.assertions);
}

TEST(LineNumberTest, FileWithOnlyCarriageReturnsIsOneLongPiece) {
  // With CR as the only line end, every CR must still count as one line for each assertion to keep
  // its number.
  GeneratedSource source = ManyLines(12000, {"\r"});
  ScanRecorder scan;
  scan.ScanText(source.text);
  EXPECT_EQ(scan.Assertions(), source.assertions);
}

TEST(LineNumberTest, CarriageReturnAndLineFeedSplitOverTwoBlocks) {
  // The CR is the 16th byte of a block and its LF the first of the next, for every
  // position of the pair around the block edge.
  for (std::size_t pad = 0; pad < 20; ++pad) {
    ScanRecorder scan;
    scan.ScanText(std::string(pad, ' ') + "x\r\n" + std::string(40, 'y') + "\r\nAssert(a)");
    EXPECT_EQ(scan.Assertions(), (std::vector<std::string>{"3:a"})) << pad;
  }
}

}  // namespace

namespace {

TEST(KeywordCaseTest, EveryKeywordInAnyCaseIsFoundMidFile) {
  // Long lines, so that each keyword stands far from the end of what is read.
  const std::string tail = "   ; " + std::string(40, '-') + "\n";
  ScanRecorder scan;
  scan.ScanText("x = 1" + tail + "iNCLUDEpATH #Dir" + tail + "INCLUDEFILE #Dir" + tail +
                "xincludefile #Dir" + tail + "VORANTISoptions(thread)" + tail + "aSSERT(a)" + tail +
                "ASSERTstring(b, c)" + tail + "procedureUNIT T()" + tail +
                "PROCEDUREUNITSTARTUP S()" + tail + "procedureunitshutdown D()" + tail +
                "ProcedureUnitBEFORE B()" + tail + "procedureunitafter A()" + tail +
                "Procedure P() : Protected q : ProcedureReturn 1" + tail);
  EXPECT_EQ(scan.problems, (Lines{"warning: Constants in IncludePath statements are not supported "
                                  "by Vorantis (skipping). [test.kl:2]",
                                  "warning: Constants in IncludeFile statements are not supported "
                                  "by Vorantis (skipping). [test.kl:3]",
                                  "warning: Constants in XIncludeFile statements are not supported "
                                  "by Vorantis (skipping). [test.kl:4]"}));
  EXPECT_EQ(scan.variants.size(), 4u);
  EXPECT_EQ(scan.Assertions(), (Lines{"6:a", "7:b = c"}));
  EXPECT_EQ(scan.entries, (Lines{"#Vorantis_Test T", "#Vorantis_Startup S", "#Vorantis_Shutdown D",
                                 "#Vorantis_Before B", "#Vorantis_After A"}));
}

}  // namespace

}  // namespace vorantis
