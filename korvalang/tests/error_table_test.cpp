// Tables of small programs for every runtime error (with and without an
// OnErrorCall handler) and for the compile errors, run through klcompiler.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Outcome of one compile-and-run. exitCode is the child's exit code, or -1 when it did not exit
// normally (for example on a signal); out and err hold its standard output and error.
struct Result {
  int exitCode = -1;
  std::string out, err;
};

// Reads the whole file in binary mode so no bytes are translated; a missing file reads as an empty
// string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test process its own temporary directory, named by process id so concurrent runs do
// not share files. The directory is created before each test and removed with its contents after
// it.
class ProgramDir : public testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kl_errors_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Writes source under name, then runs the compiler through the shell with --run. Standard output
  // and error go to files in the same directory, and there is no input. Each call overwrites the
  // out and err files of the call before.
  Result Run(const std::string& source, const std::string& name = "main.kl") {
    std::ofstream(dir / name) << source;
    // Paths are wrapped in single quotes for the shell; KLCOMPILER is joined to the quote as
    // adjacent string literals.
    std::string cmd = "'" KLCOMPILER "' --run '" + (dir / name).string() + "' >'" +
                      (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
    // std::system returns a wait status. WEXITSTATUS means something only when WIFEXITED holds,
    // hence -1 otherwise.
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"),
            ReadFile(dir / "err")};
  }
};

struct RuntimeCase {
  const char* code;  // the failing statement, placed after the prelude
  const char* message;
  bool inProcedure = false;  // the error lies inside Deep() on line 2
};

// Each code stays on one line so its error line is fixed. In the first array case, index 4 is past
// the upper bound 3. In the wraps case, each upper index 65535 gives a size of 65536, and the
// product of four such sizes is 2^64, which wraps to zero in 64-bit arithmetic; it must still give
// Out of memory.
const RuntimeCase kRuntimeCases[] = {
    {"a = 0 : b = 5 / a", "Division by zero"},
    {"Dim x(3) : x(4) = 1", "Array index out of bounds"},
    {"*p = AllocateMemory(4) : PokeL(*p + 2, 1)", "Invalid memory access"},
    {"*p = AllocateMemory(4) : FreeMemory(*p) : PeekB(*p)", "Invalid memory access"},
    {"f.Proto = 12345 : f()", "Invalid procedure address"},
    {"f.Proto = 0 : f()", "Invalid procedure address"},
    {"NewList l() : l() = 1", "The list has no current element"},
    {"Restore Empty : Read.i v : Read.i v", "No more data to read"},
    {"Deep(1)", "Stack overflow", true},
    {"Dim huge.i(1 << 40)", "Out of memory"},
    {"Dim wide.i(5000, 5000)", "Out of memory"},
    {"Dim wraps.i(65535, 65535, 65535, 65535) : wraps(1, 1, 1, 1) = 1", "Out of memory"},
    {"s$ = LSet(\"a\", 1 << 40)", "Out of memory"},
};

// Proto is the parameterless prototype the procedure-address cases call through; Deep recurses
// without end for the stack overflow case.
const char* kPrelude =
    "Prototype Proto()\nProcedure Deep(n) : ProcedureReturn Deep(n + 1) : EndProcedure\n";
// Begins with a newline so it follows the case code on a line of its own. Empty holds a single
// value, so the second Read in the data case runs out.
const char* kDataTail = "\nDataSection\nEmpty:\nData.i 1\nEndDataSection\n";

TEST_F(ProgramDir, UncaughtRuntimeErrorsPrintMessageAndExitThree) {
  for (const RuntimeCase& c : kRuntimeCases) {
    // The trailing PrintN would show on stdout if execution went on past the error.
    Result r = Run(std::string(kPrelude) + c.code + "\nPrintN(\"not reached\")" + kDataTail);
    EXPECT_EQ(3, r.exitCode) << c.code;
    EXPECT_EQ("", r.out) << c.code;
    // Expected form: the message, then the full source path and the line in parentheses. It is
    // searched for rather than compared, so other text on stderr does not fail the case.
    std::string want = std::string("Runtime error: ") + c.message + " (" +
                       (dir / "main.kl").string() + (c.inProcedure ? ":2)" : ":3)");
    EXPECT_NE(r.err.find(want), std::string::npos) << c.code << "\n" << r.err;
  }
}

TEST_F(ProgramDir, HandlerSeesRuntimeErrorsThenProgramExitsOne) {
  for (const RuntimeCase& c : kRuntimeCases) {
    // The handler prints message, line and file separated by |. After it returns, the program ends
    // with exit code 1.
    std::string handler =
        "Procedure OnErr()\n  PrintN(ErrorMessage() + \"|\" + Str(ErrorLine()) + \"|\" + "
        "ErrorFile())\n"
        "EndProcedure\nOnErrorCall(@OnErr())\n";
    Result r = Run(std::string(kPrelude) + handler + c.code + kDataTail);
    EXPECT_EQ(1, r.exitCode) << c.code;
    EXPECT_EQ(std::string(c.message) + (c.inProcedure ? "|2|" : "|7|") +
                  (dir / "main.kl").string() + "\n",
              r.out)
        << c.code;
  }
}

TEST_F(ProgramDir, HandlerEndingWithEndChoosesTheExitCode) {
  // x - x is zero, so the division fails; H then ends with End 7, whose code replaces the 1 a
  // returning handler would give.
  Result r = Run("Procedure H()\n  End 7\nEndProcedure\nOnErrorCall(@H())\nx = 1 / (x - x)\n");
  EXPECT_EQ(7, r.exitCode);
}

// End inside calls nested in expressions ends the program there, with the console output
// and the open files written out.
TEST_F(ProgramDir, EndDeepInsideCallsEndsAtOnceWithOutputWritten) {
  std::string file = (dir / "written.txt").string();
  // Deeper(50) recurses down to n = 0, and Stop(4) ends the program while 50 additions are still
  // pending. So neither Str nor the last PrintN runs.
  Result r =
      Run("Procedure.i Stop(code)\n  PrintN(\"stopping\")\n  End code\nEndProcedure\n"
          "Procedure.i Deeper(n)\n  If n = 0 : ProcedureReturn Stop(4) : EndIf\n"
          "  ProcedureReturn Deeper(n - 1) + 1\nEndProcedure\n"
          "CreateFile(0, \"" +
          file +
          "\")\nWriteString(0, \"kept\")\n"
          "PrintN(\"before\")\nPrintN(Str(Deeper(50)))\nPrintN(\"not reached\")\n");
  EXPECT_EQ(4, r.exitCode);
  EXPECT_EQ("before\nstopping\n", r.out);
  EXPECT_EQ("", r.err);
  // The file was never closed by the program, yet its text must already be on disk.
  EXPECT_EQ("kept", ReadFile(file));
}

struct CompileCase {
  const char* source;
  const char* where;  // "line: error: message" expected after the file name
};

const CompileCase kCompileCases[] = {
    {"EnableExplicit\nx = 1\n", ":2: error: Variable not declared: x"},
    {"x = Foo(1)\n", ":1: error: Procedure, array, list or map not found: Foo()"},
    {"Procedure P(a, b)\nEndProcedure\nP(1)\n", ":3: error: Missing parameter for P()"},
    {"Procedure P(a)\nEndProcedure\nP(1, 2)\n", ":3: error: Too many parameters for P()"},
    {"If 1\nPrintN(\"x\")\n", ":1: error: If without EndIf"},
    {"For i = 1 To 2\n", ":1: error: For without Next"},
    {"EndIf\n", ":1: error: EndIf without its opening statement"},
    {"s$ = \"a\" + 1\n", ":1: error: A string cannot be joined with a number; use Str()"},
    {"x = \"text\"\n", ":1: error: A number is expected (assignment)"},
    {"#A = 1\n#A = 2\n", ":2: error: Constant already declared with another value: #A"},
    {"x = #Nope\n", ":1: error: Constant not found: #Nope"},
    {"Structure Rec\n  a.i\nEndStructure\nv.Rec\nv\\b = 1\n",
     ":5: error: Structure field not found: b (in Rec)"},
    {"x.Unknown\n", ":1: error: Structure not found: unknown"},
    {"p = @x\n", ":1: error: Address of a variable is not supported"},
    {"Goto Label\n", ":1: error: Goto is not supported"},
    {"Gosub Label\n", ":1: error: Gosub is not supported"},
    {"!mov eax, 1\n", ":1: error: Inline assembly (!) is not supported"},
    {"t = CreateThread(@P(), 0)\n", ":1: error: CreateThread is not supported"},
    {"ImportC \"libc\"\n", ":1: error: ImportC is not supported"},
    {"CompilerError \"stop here\"\n", ":1: error: stop here"},
    {"IncludeFile \"missing.kli\"\n", ":1: error: File not found: "},
    {"Macro M : M : EndMacro\nM\n", ":2: error: Macro expansion too deep (recursive macro?): M"},
    {"Macro A : B + B : EndMacro\nMacro B : C + C : EndMacro\nMacro C : D + D : EndMacro\nMacro D "
     ": E + E : EndMacro\n"
     "Macro E : F + F : EndMacro\nMacro F : G + G : EndMacro\nMacro G : H + H : EndMacro\nMacro H "
     ": I + I : EndMacro\n"
     "Macro I : J + J : EndMacro\nMacro J : K + K : EndMacro\nMacro K : L + L : EndMacro\nMacro L "
     ": N + N : EndMacro\n"
     "Macro N : O + O : EndMacro\nMacro O : P + P : EndMacro\nMacro P : Q + Q : EndMacro\nMacro Q "
     ": R + R : EndMacro\n"
     "Macro R : 1 + 1 : EndMacro\nx = A\n",
     ":18: error: Macro expansion too large: "},
    {"x = 1 +\n", ":1: error: Expression expected at the end of the line"},
    {"x = \"open\n", ":1: error: String not terminated"},
    {"Break\n", ":1: error: Break outside a loop"},
    {"ProcedureReturn 1\n", ":1: error: ProcedureReturn outside a procedure"},
    {"Restore Nowhere\n", ":1: error: Label not found: nowhere"},
    {"CompilerIf 1\nx = 1\n", ":1: error: CompilerIf without CompilerEndIf"},
    {"Declare Q()\nQ()\n", ":1: error: Procedure declared but not defined: Q"},
    {"Declare.i Twice()\nProcedure.i Twice(v)\nEndProcedure\n",
     ":2: error: Declare does not match the procedure: Twice"},
    {"x = 1 $ 2\n", ":1: error: Unexpected character '$'"},
    {"Enumeration 5 Step 2\n#A\nEndEnumeration\n", ":1: error: Unexpected 'Step'"},
    {"Enumeration 3, 2 x\n#A\nEndEnumeration\n", ":1: error: Unexpected 'x'"},
    {"Enumeration 1.5\n#A\nEndEnumeration\n",
     ":1: error: Enumeration needs an integer start value"},
    {"Enumeration 0, \"s\"\n#A\nEndEnumeration\n", ":1: error: Enumeration needs an integer step"},
    {"IncludePath \"sub\" more\n", ":1: error: Unexpected 'more'"},
    {"XIncludeFile \"inc.kli\" 3\n", ":1: error: Unexpected '3'"},
    {"CompilerError \"a\" 1\n", ":1: error: Unexpected '1'"},
    {"UndefineMacro M N\n", ":1: error: Unexpected 'N'"},
    {"CompilerIf 0\nCompilerElseIf 1 $\nCompilerEndIf\n", ":2: error: Unexpected character '$'"},
    {"Macro M\n  q = `\nEndMacro\nx = 1\nM\n", ":5: error: Unexpected character '`'"},
    {"x = 1\nStructure S\n  v.i\nEndStructure\nDefine r.S\nr\\v = 1\n",
     ":2: error: A structure cannot have the name of a basic type: S"},
    {"Structure d : v.i : EndStructure\n",
     ":1: error: A structure cannot have the name of a basic type: d"},
    {"CompilerIf 0 : x = ` : CompilerEndIf : y = `\n", ":1: error: Unexpected character '`'"},
};

TEST_F(ProgramDir, CompileErrorsNameFileAndLine) {
  for (const CompileCase& c : kCompileCases) {
    Result r = Run(c.source);
    // Any compile error must exit with 1; only the expected text has to appear somewhere on
    // stderr.
    EXPECT_EQ(1, r.exitCode) << c.source;
    EXPECT_NE(r.err.find((dir / "main.kl").string() + c.where), std::string::npos)
        << c.source << "\n"
        << r.err;
  }
}

TEST_F(ProgramDir, SeveralCompileErrorsAreReportedInOnePass) {
  Result r = Run("x = )\ny = Foo()\nz = (\n");
  EXPECT_NE(r.err.find(":1: error:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(":3: error:"), std::string::npos) << r.err;
}

// One fault gives one message: no second, misleading message follows it.
TEST_F(ProgramDir, OneFaultGivesOneMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"Break\n", ":1: error: Break outside a loop\n"},
      {"x = 1\nContinue\n", ":2: error: Continue outside a loop\n"},
      {"Select 1\n  Case 1\n    Break 2\nEndSelect\n", ":3: error: Break outside a loop\n"},
      {"Procedure P()\n  Break\nEndProcedure\nFor i = 1 To 2 : P() : Next\n",
       ":2: error: Break outside a loop\n"},
      {"For i = 1 To 2\n  Break 2\nNext\n",
       ":2: error: Break level larger than the number of loops\n"},
      {"Select 1\n  Default\n  Case 1\nEndSelect\n",
       ":3: error: Default must be the last branch of Select\n"},
      {"Select 1\n  Default\n  Default\nEndSelect\nx = 1\n",
       ":3: error: Default must be the last branch of Select\n"},
  };
  for (const auto& [source, message] : cases) {
    Result r = Run(source);
    // The whole of stderr is compared here, so any second message after the expected one fails the
    // case.
    EXPECT_EQ((dir / "main.kl").string() + message, r.err) << source;
  }
}

TEST_F(ProgramDir, ErrorInIncludedFileNamesThatFile) {
  std::ofstream(dir / "inc.kli") << "a = 1\nb = (\n";
  Result r = Run("IncludeFile \"inc.kli\"\n");
  EXPECT_NE(r.err.find((dir / "inc.kli").string() + ":2: error:"), std::string::npos) << r.err;
}

// A source named by a relative path still knows itself, its includes and its runtime errors
// by full path: the name is made absolute and otherwise left as written.
TEST_F(ProgramDir, RelativeSourceNameBecomesFullPath) {
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "inc.kli") << "PrintN(#KL_Compiler_File)\n";
  std::ofstream(dir / "main.kl") << "PrintN(#KL_Compiler_File)\nIncludeFile \"sub/inc.kli\"\n"
                                    "Procedure H()\n  PrintN(ErrorFile())\nEndProcedure\n"
                                    "OnErrorCall(@H())\nz = 0 : z = 1 / z\n";
  struct Case {
    const char* workDir;
    const char* name;
    std::string shownAs;
  };
  // Runs from dir and from dir/sub. The second shows the path with its .. kept, since the name is
  // only made absolute.
  const Case cases[] = {
      {"", "main.kl", (dir / "main.kl").string()},
      {"sub", "../main.kl", (dir / "sub" / ".." / "main.kl").string()},
  };
  for (const Case& c : cases) {
    std::string cmd = "cd '" + (dir / c.workDir).string() + "' && '" KLCOMPILER "' --run " +
                      c.name + " >'" + (dir / "out").string() + "' 2>&1 </dev/null";
    // The exit status is not checked; only the three printed lines matter.
    std::system(cmd.c_str());
    // base is shownAs without its final main.kl, so the include shows as base + sub/inc.kli.
    std::string base = c.shownAs.substr(0, c.shownAs.size() - std::string("main.kl").size());
    // Expected order: main's file constant, the include's file constant, then ErrorFile() printed
    // by the handler after the division fails.
    EXPECT_EQ(c.shownAs + "\n" + base + "sub/inc.kli\n" + c.shownAs + "\n", ReadFile(dir / "out"))
        << c.name;
  }
}

TEST_F(ProgramDir, Utf16SourceIsRefused) {
  Result r =
      Run(std::string("\xFF\xFE"
                      "x\0=\0"
                      "1\0",
                      8));
  EXPECT_NE(r.err.find(":1: error: Unsupported source encoding"), std::string::npos) << r.err;
}

}  // namespace
