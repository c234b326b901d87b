// Line counts of real executables: a program with an include, a loop and a procedure never
// called, ended in each way a program ends, with KORVALANG_COVERAGE naming the counts file.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "front_end.h"
#include "line_coverage.h"

namespace {

namespace fs = std::filesystem;

using Counts = std::map<std::string, std::map<int, uint64_t>>;

const char* kLibrary =
    "; A library\n"
    "Procedure.i Twice(x)\n"
    "  ProcedureReturn x * 2\n"
    "EndProcedure\n"
    "\n"
    "Procedure Never()\n"
    "  Protected unused.i\n"
    "  PrintN(\"never\")\n"
    "EndProcedure\n";

// The first program argument says how it ends: 0 at the end of its main code, 1 by End,
// 2 by a runtime error, 3 waits for a signal after "ready", 4 by a runtime error with a handler.
const char* kMain =
    "; Counted by hand\n"
    "XIncludeFile \"lib.kli\"\n"
    "\n"
    "Define total.i = 0\n"
    "Define i.i\n"
    "For i = 1 To 4\n"
    "  total = total + Twice(i)\n"
    "Next\n"
    "If total > 100\n"
    "  PrintN(\"big\")\n"
    "Else\n"
    "  PrintN(\"total \" + Str(total))\n"
    "EndIf\n"
    "mode = Val(ProgramParameter(0)) : zero = 0\n"
    "Select mode\n"
    "  Case 1\n"
    "    End 5\n"
    "  Case 2\n"
    "    total = total / zero\n"
    "  Case 3\n"
    "    PrintN(\"ready\")\n"
    "    Repeat\n"
    "      Delay(20)\n"
    "    ForEver\n"
    "  Case 4\n"
    "    OnErrorCall(@Handler())\n"
    "    total = total / zero\n"
    "EndSelect\n"
    "PrintN(\"done\")\n"
    "\n"
    "Procedure Handler()\n"
    "  PrintN(\"handled: \" + ErrorMessage())\n"
    "EndProcedure\n";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The counts file as its description in the README says; a test fails on anything else.
Counts ParseCounts(const std::string& text) {
  Counts counts;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("korvalang-coverage 1", line);
  std::map<int, uint64_t>* file = nullptr;
  bool ended = false;
  while (std::getline(in, line)) {
    EXPECT_FALSE(ended) << "after end: " << line;
    if (line == "end") {
      ended = true;
    } else if (line.rfind("file ", 0) == 0) {
      EXPECT_EQ(0u, counts.count(line.substr(5))) << line;
      file = &counts[line.substr(5)];
    } else {
      int number = 0;
      uint64_t count = 0;
      char rest = 0;
      EXPECT_EQ(2, std::sscanf(line.c_str(), "%d %lu%c", &number, &count, &rest)) << line;
      EXPECT_TRUE(file && (file->empty() || file->rbegin()->first < number)) << line;
      if (file) (*file)[number] = count;
    }
  }
  EXPECT_TRUE(ended) << text;
  return counts;
}

struct Launch {
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out, err;
};

class LineCoverage : public testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kl_coverage_" + std::to_string(getpid()));
  fs::path exe = dir / "main";
  fs::path countsFile = dir / "counts" / "main.cov";
  std::string mainPath = (dir / "main.kl").string();
  std::string libPath = (dir / "lib.kli").string();

  void SetUp() override {
    fs::create_directories(dir / "counts");
    std::ofstream(dir / "lib.kli") << kLibrary;
    std::ofstream(mainPath) << kMain;
    std::string cmd =
        std::string("'") + KLCOMPILER + "' '" + mainPath + "' -o '" + exe.string() + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program with the counts file named (or not); with `untilReady`, sends SIGTERM once
  // it has printed "ready" (after a generous wait at most).
  Launch Run(const std::string& mode, const char* coverage, bool untilReady = false) {
    int out[2];
    EXPECT_EQ(0, pipe(out));
    pid_t child = fork();
    if (child == 0) {
      close(out[0]);
      dup2(out[1], 1);
      FILE* err = std::freopen((dir / "stderr").c_str(), "w", stderr);
      (void)err;
      if (coverage)
        setenv("KORVALANG_COVERAGE", coverage, 1);
      else
        unsetenv("KORVALANG_COVERAGE");
      execl(exe.c_str(), exe.c_str(), mode.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    Launch r;
    char buf[4096];
    bool signalled = false;
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 120000) <= 0) {
        ADD_FAILURE() << "no output for two minutes: " << r.out;
        kill(child, SIGKILL);
        break;
      }
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      r.out.append(buf, static_cast<size_t>(n));
      if (untilReady && !signalled && r.out.find("ready\n") != std::string::npos) {
        kill(child, SIGTERM);
        signalled = true;
      }
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.err = ReadFile(dir / "stderr");
    return r;
  }

  // Nothing but the counts file in its directory: no temporary file left behind.
  void ExpectOnlyTheCountsFile() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "counts"))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"main.cov"}, names);
  }
};

// Each way of ending: the lines it ran differ from the run to the end only where it ends.
struct Ending {
  const char* what;
  const char* mode;
  int exitCode;
  std::map<int, uint64_t> changed;  // main.kl lines whose count differs from the plain run
};

const Ending kEndings[] = {
    {"the end of the main code", "0", 0, {}},
    {"End", "1", 5, {{17, 1}, {29, 0}}},
    {"a runtime error", "2", 3, {{19, 1}, {29, 0}}},
    {"a runtime error with a handler", "4", 1, {{26, 1}, {27, 1}, {29, 0}, {32, 1}}},
};

TEST_F(LineCoverage, CountsEveryExecutableLineHoweverTheProgramEnds) {
  const std::map<int, uint64_t> plain = {{4, 1},  {6, 1},  {7, 4},  {9, 1},  {10, 0}, {12, 1},
                                         {14, 1}, {15, 1}, {17, 0}, {19, 0}, {21, 0}, {22, 0},
                                         {23, 0}, {26, 0}, {27, 0}, {29, 1}, {32, 0}};
  for (const Ending& e : kEndings) {
    fs::remove(countsFile);
    Launch r = Run(e.mode, countsFile.c_str());
    EXPECT_EQ(e.exitCode, r.exitCode) << e.what;
    Counts counts = ParseCounts(ReadFile(countsFile));
    std::map<int, uint64_t> want = plain;
    for (auto [line, count] : e.changed) want[line] = count;
    EXPECT_EQ(want, counts[mainPath]) << e.what;
    EXPECT_EQ((std::map<int, uint64_t>{{3, 4}, {8, 0}}), counts[libPath]) << e.what;
    ExpectOnlyTheCountsFile();
  }
}

TEST_F(LineCoverage, SigtermWritesTheCountsBeforeItEndsTheProgram) {
  Launch r = Run("3", countsFile.c_str(), true);
  EXPECT_EQ(SIGTERM, r.signal);
  EXPECT_EQ("total 20\nready\n", r.out);
  Counts counts = ParseCounts(ReadFile(countsFile));
  std::map<int, uint64_t>& main = counts[mainPath];
  EXPECT_EQ(1u, main[21]);
  // Whether the loop after "ready" began before the signal came is the machine's choice.
  EXPECT_EQ(1u, main.count(22));
  EXPECT_EQ(1u, main.count(23));
  EXPECT_EQ(0u, main[29]);
  EXPECT_EQ(0u, counts[libPath][8]);
  ExpectOnlyTheCountsFile();
}

// The counts do not change what the program prints or how it ends, also when the file cannot
// be written; and without the variable no file is written.
TEST_F(LineCoverage, CountsChangeNothingTheProgramDoes) {
  std::string unwritable = (dir / "missing" / "main.cov").string();
  for (const Ending& e : kEndings) {
    fs::remove(countsFile);
    Launch plain = Run(e.mode, nullptr);
    EXPECT_EQ(e.exitCode, plain.exitCode) << e.what;
    EXPECT_TRUE(fs::is_empty(dir / "counts")) << e.what;
    Launch counted = Run(e.mode, countsFile.c_str());
    EXPECT_EQ(plain.out, counted.out) << e.what;
    EXPECT_EQ(plain.err, counted.err) << e.what;
    EXPECT_EQ(plain.exitCode, counted.exitCode) << e.what;
    Launch failed = Run(e.mode, unwritable.c_str());
    EXPECT_EQ(plain.out, failed.out) << e.what;
    EXPECT_EQ(plain.exitCode, failed.exitCode) << e.what;
    EXPECT_EQ(plain.err + "Korvalang coverage: cannot write the line counts to " + unwritable +
                  ": No such file or directory\n",
              failed.err)
        << e.what;
    EXPECT_FALSE(fs::exists(dir / "missing")) << e.what;
  }
}

// Without the variable the program runs as compiled: not one statement is added to it.
TEST(LineCoverageStart, WithoutTheVariableTheProgramIsLeftAsCompiled) {
  kl::MemorySources files(std::map<std::string, std::string>{
      {"/check/main.kl", "For i = 1 To 3\n  x = x + i\nNext\n"}});
  kl::Diagnostics diags;
  auto program = kl::CompileSource({"/check/main.kl", "/check/", {}, {}}, files, diags);
  ASSERT_TRUE(program);
  EXPECT_EQ((std::vector<int>{1, 2}), program->executableLines[0].lines);
  size_t statements = program->ast.stmts.size();
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value)
      setenv("KORVALANG_COVERAGE", value, 1);
    else
      unsetenv("KORVALANG_COVERAGE");
    EXPECT_EQ(nullptr, kl::LineCounts::Start(*program));
    EXPECT_EQ(statements, program->ast.stmts.size());
  }
}

}  // namespace
