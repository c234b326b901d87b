// Drives `klcompiler /STANDBY` over pipes one line at a time, as Vorantis does,
// and checks every exchange; then runs the executables it wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& p) {
  std::string q(1, '\'');
  q.append(p.string());
  q.push_back('\'');
  return q;
}

// Holds one running compiler in standby mode: to_ is the write end of a pipe on its standard
// input, from_ the read end of a pipe on its standard output, and pid_ the child to wait for, or
// -1 once Wait has reaped it.
class Standby {
 public:
  // Forks and, in the child, makes the compiler's standard input and output the two pipes, then
  // runs it with /STANDBY followed by the given options; the parent keeps only the ends it talks
  // through.
  explicit Standby(std::vector<std::string> options, std::string compiler = KLCOMPILER) {
    int in[2], out[2];
    EXPECT_EQ(0, pipe(in));
    EXPECT_EQ(0, pipe(out));
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // The child drops its copy of the input's write end, so that closing to_ in the parent is
      // the only writer left and the compiler sees end of file.
      close(in[1]);
      close(out[0]);
      // compiler and options are parameters held by value, so the pointers from data() stay valid
      // in the child until execv replaces it.
      std::vector<char*> argv = {compiler.data(), const_cast<char*>("/STANDBY")};
      for (auto& o : options) argv.push_back(o.data());
      argv.push_back(nullptr);
      execv(compiler.c_str(), argv.data());
      // Reached only if execv failed; _exit keeps the forked copy of the test from running exit
      // handlers, and 127 reaches Wait as an ordinary exit code.
      _exit(127);
    }
    // Without closing out[1] here, Line() would never see end of file after the compiler ends,
    // since the parent would still hold a writer.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  // Closes the compiler's input first so a session that never sent END still ends, then reaps the
  // child unless Wait already did (pid_ is -1).
  ~Standby() {
    if (to_ >= 0) close(to_);
    close(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Every request is one line ended by a newline; a failed or short write fails the test and
  // returns from Send only.
  void Send(const std::string& line) {
    std::string l = line;
    l.push_back('\n');
    ASSERT_EQ(write(to_, l.data(), l.size()), (ssize_t)l.size());
  }
  void CloseInput() {
    close(to_);
    to_ = -1;
  }
  // Reads a byte at a time so nothing past the newline is taken from the pipe and lost to the next
  // call; gives the line without its newline, and an empty string at end of file.
  std::string Line() {
    std::string l;
    char c;
    while (read(from_, &c, 1) == 1 && c != '\n') l += c;
    return l;
  }
  // Gives the exit code, or -1 if the compiler was ended by a signal; clearing pid_ stops the
  // destructor from waiting a second time.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

// Each test process gets its own directory named by its process id, made before and removed with
// everything in it after each test.
class StandbyTest : public testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kl_standby_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }

  // Sends the four request lines of one compile and collects the answer: a success is the single
  // line SUCCESS, any other answer runs to OUTPUT\tCOMPLETE.
  std::vector<std::string> Compile(Standby& s, const std::string& source, const std::string& target,
                                   const std::string& compile = "COMPILE\tONERROR") {
    s.Send("SOURCE\t" + (dir / source).string());
    s.Send("INCLUDEPATH\t" + dir.string() + "/");
    s.Send("TARGET\t" + target);
    s.Send(compile);
    std::vector<std::string> lines = {s.Line()};
    if (lines[0] == "SUCCESS") return lines;
    while (lines.back() != "OUTPUT\tCOMPLETE" && !lines.back().empty()) lines.push_back(s.Line());
    return lines;
  }
};

TEST_F(StandbyTest, GreetingThenCompileThenEnd) {
  Write("ok.kl", "PrintN(\"hi \" + ProgramParameter(0))\nEnd 4\n");
  Standby s({});
  // rfind with position 0 can only match at the start, so comparing with 0 checks that the
  // greeting begins with STARTING and a tab.
  EXPECT_EQ(0u, s.Line().rfind("STARTING\t", 0));
  EXPECT_EQ("READY", s.Line());
  s.Send("NOT A REQUEST\twith fields");    // unknown lines are ignored without an answer
  s.Send("SOURCE\t/somewhere/else.kl\r");  // replaced by the next SOURCE; a CR before LF is dropped
  EXPECT_EQ(std::vector<std::string>{"SUCCESS"}, Compile(s, "ok.kl", (dir / "ok").string()));
  s.Send("END");
  EXPECT_EQ(0, s.Wait());
  // The executable runs with its arguments after the toolchain is out of reach.
  std::string cmd = "cd / && " + Quoted(dir / "ok") + " there > " + Quoted(dir / "out");
  int status = std::system(cmd.c_str());
  // End 4 in the source becomes the executable's exit code, read back through the shell's status.
  EXPECT_EQ(4, WEXITSTATUS(status));
  std::ifstream in(dir / "out");
  std::string got;
  std::getline(in, got);
  EXPECT_EQ("hi there", got);
}

// A private copy of the installation, which a test may change or move.
fs::path CopyInstallation(const fs::path& home) {
  // The installation root is taken as two levels above KLCOMPILER, and the copy keeps the same
  // compilers, subsystems and residents layout under home.
  fs::create_directories(home / "compilers");
  fs::create_directories(home / "subsystems");
  fs::copy(fs::path(KLCOMPILER).parent_path().parent_path() / "residents", home / "residents");
  fs::copy_file(KLCOMPILER, home / "compilers" / "klcompiler");
  // The copied compiler is made readable, writable and runnable by its owner so it can be run by
  // path and changed by later tests.
  fs::permissions(home / "compilers" / "klcompiler", fs::perms::owner_all);
  return home / "compilers" / "klcompiler";
}

// An error found at the end of a statement that a macro finished is an error out of that
// macro; an error in a statement after the expansion is not.
TEST_F(StandbyTest, ErrorAtTheEndOfAnExpansionHasAMacroBlock) {
  // One source and the full answer expected for it, line by line.
  struct Case {
    const char* source;
    std::vector<std::string> answer;
  };
  const Case cases[] = {
      {"Macro Half : y = 1 + : EndMacro\n\nHalf\n",
       {"ERROR\tSYNTAX\t3", "MESSAGE\tExpression expected at the end of the line", "MACRO\t3",
        "MACRO\tCOMPLETE", "OUTPUT\tCOMPLETE"}},
      {"Macro Open(x)\n  y = (x\nEndMacro\nOpen(1)\n",
       {"ERROR\tSYNTAX\t4", "MESSAGE\t')' expected at the end of the line", "MACRO\t4",
        "MACRO\tCOMPLETE", "OUTPUT\tCOMPLETE"}},
      {"Macro Inner : 1 + : EndMacro\nMacro Outer : y = Inner : EndMacro\nx = 0\nOuter\n",
       {"ERROR\tSYNTAX\t4", "MESSAGE\tExpression expected at the end of the line", "MACRO\t4",
        "MACRO\tCOMPLETE", "OUTPUT\tCOMPLETE"}},
      {"Macro Fine : x = 1 : EndMacro\nFine : y = (\n",
       {"ERROR\tSYNTAX\t2", "MESSAGE\tExpression expected at the end of the line",
        "OUTPUT\tCOMPLETE"}},
  };
  Standby s({});
  // The first two lines are the greeting and READY, read and dropped before any request.
  s.Line();
  s.Line();
  // One session compiles every case, each time rewriting the same source file.
  for (const Case& c : cases) {
    Write("macro_end.kl", c.source);
    EXPECT_EQ(c.answer, Compile(s, "macro_end.kl", (dir / "t").string())) << c.source;
  }
  s.Send("END");
  EXPECT_EQ(0, s.Wait());
}

// Reads a whole file as raw bytes, so executables can be compared byte for byte.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One session compiles a main source whose start (up to its first include) and residents it
// keeps from compile to compile: every change of a file it read is seen, errors in the kept
// part keep their places, the options are part of the key, and each executable is the one a
// compile by hand writes.
TEST_F(StandbyTest, KeptStartSeesEveryChange) {
  // A private installation, so the resident Extra.res can be rewritten between compiles without
  // touching the shared one.
  const fs::path compiler = CopyInstallation(dir / "home");
  const fs::path resident = dir / "home" / "residents" / "Extra.res";
  // Each step writes its files first, then compiles; an empty answer stands for SUCCESS, and
  // output is the first line the executable prints.
  struct Step {
    const char* what;
    std::vector<std::pair<fs::path, std::string>> writes;
    const char* source;
    const char* compile;
    std::vector<std::string> answer;  // empty: SUCCESS
    const char* output;
  };
  // Each helper pairs a file of the session with new text for it.
  auto main = [&](const std::string& text) { return std::pair{dir / "prog.kl", text}; };
  auto part = [&](const std::string& text) { return std::pair{dir / "part.kli", text}; };
  auto extra = [&](const std::string& text) { return std::pair{resident, text}; };
  // Both names have 7 characters.
  const std::string namesItself =
      "Global Here$ = Right(#KL_Compiler_File, 7)\nProcedure.s Word()\n  ProcedureReturn Here$\n"
      "EndProcedure\n\nXIncludeFile \"part.kli\"\nPrintN(Word() + Str(#Extra) + Part())\n";
  // Steps depend on the files earlier steps left: the output is Word(), Str(#Extra) and Part()
  // joined, so alpha, 1 and p1 give alpha1p1, and a step that writes nothing must give the same as
  // the one before. #KL_Compiler_Thread gives 0 without THREAD and 1 with it, hence 02p2 and 12p2.
  const Step steps[] = {
      {"first compile",
       {main("Global Here$ = \"\"\nProcedure.s Word()\n  ProcedureReturn \"alpha\"\nEndProcedure\n"
             "\nXIncludeFile \"part.kli\"\nPrintN(Word() + Str(#Extra) + Part())\n"),
        part("Procedure.s Part()\n  ProcedureReturn \"p1\"\nEndProcedure\n"),
        extra("#Extra = 1\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {},
       "alpha1p1"},
      {"the same again", {}, "prog.kl", "COMPILE\tONERROR", {}, "alpha1p1"},
      {"an include changed",
       {part("Procedure.s Part()\n  ProcedureReturn \"p2\"\nEndProcedure\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {},
       "alpha1p2"},
      {"the kept start changed",
       {main("Global Here$ = \"\"\nProcedure.s Word()\n  ProcedureReturn \"beta\"\nEndProcedure\n"
             "\nXIncludeFile \"part.kli\"\nPrintN(Word() + Str(#Extra) + Part())\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {},
       "beta1p2"},
      {"a resident changed", {extra("#Extra = 2\n")}, "prog.kl", "COMPILE\tONERROR", {}, "beta2p2"},
      {"the start reads the options",
       {main("Global T = #KL_Compiler_Thread\nProcedure.s Word()\n  ProcedureReturn Str(T)\n"
             "EndProcedure\n\nXIncludeFile \"part.kli\"\nPrintN(Word() + Str(#Extra) + Part())\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {},
       "02p2"},
      {"other options", {}, "prog.kl", "COMPILE\tTHREAD\tONERROR", {}, "12p2"},
      {"the first options again", {}, "prog.kl", "COMPILE\tONERROR", {}, "02p2"},
      {"the start names its own file",
       {main(namesItself)},
       "prog.kl",
       "COMPILE\tONERROR",
       {},
       "prog.kl2p2"},
      {"the same bytes under another name",
       {std::pair{dir / "copy.kl", namesItself}},
       "copy.kl",
       "COMPILE\tONERROR",
       {},
       "copy.kl2p2"},
      {"the kept start calls what the include no longer has",
       {main("Procedure.s Word()\n  ProcedureReturn Part() + Other()\nEndProcedure\n"
             "\nXIncludeFile \"part.kli\"\nPrintN(Word() + Str(#Extra))\n"),
        part("Procedure.s Part()\n  ProcedureReturn \"p\"\nEndProcedure\n"
             "Procedure.s Other()\n  ProcedureReturn \"o\"\nEndProcedure\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {},
       "po2"},
      {"the include no longer has it",
       {part("Procedure.s Part()\n  ProcedureReturn \"p\"\nEndProcedure\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {"ERROR\tSYNTAX\t2", "MESSAGE\tProcedure, array, list or map not found: Other()",
        "OUTPUT\tCOMPLETE"},
       ""},
      {"an error in a kept resident",
       {extra("#Extra = 2\nx = (\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {"ERROR\tSYNTAX\t0", "INCLUDEFILE\t" + resident.string() + "\t2",
        "MESSAGE\tExpression expected at the end of the line", "OUTPUT\tCOMPLETE"},
       ""},
      {"an error in the include",
       {extra("#Extra = 2\n"), part("y = )\n")},
       "prog.kl",
       "COMPILE\tONERROR",
       {"ERROR\tSYNTAX\t5", "INCLUDEFILE\t" + (dir / "part.kli").string() + "\t1",
        "MESSAGE\tSyntax error at ')'", "OUTPUT\tCOMPLETE"},
       ""},
  };
  // The session runs the copied compiler, so it reads the copied residents the steps rewrite.
  Standby s({}, compiler.string());
  s.Line();
  s.Line();
  for (const Step& step : steps) {
    for (const auto& [path, text] : step.writes) std::ofstream(path, std::ios::binary) << text;
    // Every step writes to the same executable path, so each compile must replace what the step
    // before wrote.
    const fs::path exe = dir / "kept", byHand = dir / "by_hand";
    EXPECT_EQ(step.answer.empty() ? std::vector<std::string>{"SUCCESS"} : step.answer,
              Compile(s, step.source, exe.string(), step.compile))
        << step.what;
    // A step that fails to compile writes no executable to run or compare.
    if (!step.answer.empty()) continue;
    std::string run = Quoted(exe) + " > " + Quoted(dir / "out");
    EXPECT_EQ(0, std::system(run.c_str())) << step.what;
    std::string got = FileText(dir / "out");
    EXPECT_EQ(std::string(step.output) + "\n", got) << step.what;
    // The compile by hand passes no options, so steps with THREAD cannot be expected to match it.
    if (std::string(step.compile).find("THREAD") != std::string::npos) continue;
    std::string compile =
        Quoted(compiler) + " " + Quoted(dir / step.source) + " -o " + Quoted(byHand);
    ASSERT_EQ(0, std::system(compile.c_str())) << step.what;
    // The kept start must change nothing: the session's executable equals a fresh compile of the
    // same files.
    EXPECT_EQ(FileText(byHand), FileText(exe)) << step.what;
  }
  s.Send("END");
  EXPECT_EQ(0, s.Wait());
}

// Compiles with a copied installation and renames that installation before running, so the
// executable can reach neither the compiler nor its residents.
TEST_F(StandbyTest, ExecutableRunsAfterToolchainIsRenamed) {
  fs::path home = dir / "home", moved = dir / "moved";
  CopyInstallation(home);
  Write("unit.kl",
        "ProcedureUnit T()\n  Assert(1 = "
        "1)\nEndProcedure\nT()\nPrintN(Str(#Vorantis_ResidentVersion))\n");
  std::string compile = Quoted(home / "compilers" / "klcompiler") + " " + Quoted(dir / "unit.kl") +
                        " -o " + Quoted(dir / "unit");
  ASSERT_EQ(0, std::system(compile.c_str()));
  fs::rename(home, moved);
  std::string run = Quoted(dir / "unit") + " > " + Quoted(dir / "out");
  EXPECT_EQ(0, std::system(run.c_str()));
  std::ifstream in(dir / "out");
  std::string got;
  std::getline(in, got);
  EXPECT_EQ("100", got);
  // The written executable carries the owner's execute bit.
  EXPECT_NE(fs::perms::none, fs::status(dir / "unit").permissions() & fs::perms::owner_exec);
}

// klcompiler carries the runtime it copies into executables at its end; a compiler that lost
// it (cut short here) says so as a compile error and writes nothing.
TEST_F(StandbyTest, ACompilerWithoutItsRuntimeWritesNoExecutable) {
  fs::path compiler = CopyInstallation(dir / "home");
  // Dropping the compiler file's last byte is enough for it to fail to read the runtime it
  // carries.
  fs::resize_file(compiler, fs::file_size(compiler) - 1);
  Write("ok.kl", "PrintN(\"never\")\n");
  std::string compile = Quoted(compiler) + " " + Quoted(dir / "ok.kl") + " -o " +
                        Quoted(dir / "ok") + " 2> " + Quoted(dir / "err");
  // The compile fails with exit code 1, its first stderr line naming the missing runtime, and no
  // executable is left behind.
  EXPECT_EQ(1, WEXITSTATUS(std::system(compile.c_str())));
  std::ifstream in(dir / "err");
  std::string got;
  std::getline(in, got);
  EXPECT_EQ(
      "klcompiler: error: Cannot read the runtime that this compiler carries: the compiler is "
      "incomplete",
      got);
  EXPECT_FALSE(fs::exists(dir / "ok"));
}

// The runtime is copied inside the kernel; onto another file system it takes another way.
TEST_F(StandbyTest, ExecutableOnAnotherFileSystemRuns) {
  struct stat shm {
  }, compiler{};
  // When /dev/shm is on the same device as the compiler there is no second file system, and the
  // test is skipped.
  if (stat("/dev/shm", &shm) != 0 || stat(KLCOMPILER, &compiler) != 0 ||
      shm.st_dev == compiler.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  Write("ok.kl", "PrintN(\"elsewhere\")\n");
  // The target sits outside the fixture's directory, so the test removes it itself after running
  // it.
  fs::path target = fs::path("/dev/shm") / ("kl_standby_" + std::to_string(getpid()));
  Standby s({});
  s.Line();
  s.Line();
  EXPECT_EQ(std::vector<std::string>{"SUCCESS"}, Compile(s, "ok.kl", target.string()));
  s.Send("END");
  EXPECT_EQ(0, s.Wait());
  std::string run = Quoted(target) + " > " + Quoted(dir / "out");
  EXPECT_EQ(0, std::system(run.c_str()));
  fs::remove(target);
  std::ifstream in(dir / "out");
  std::string got;
  std::getline(in, got);
  EXPECT_EQ("elsewhere", got);
}

// Writes the checksum of an executable's embedded program again after a change: the trailer
// is the payload's length, its FNV-1a checksum (eight bytes a step, the last few one by one)
// and the magic number, 8 bytes each.
void Reseal(std::string& exe) {
  // The trailer is read from the end: bytes -24 to -16 hold the payload length, -16 to -8 the
  // checksum, and the payload ends where the trailer starts. For a 19-byte payload, two 8-byte
  // words are hashed, then three single bytes.
  uint64_t length = 0, sum = 0xCBF29CE484222325ull;
  std::memcpy(&length, exe.data() + exe.size() - 24, 8);
  size_t k = exe.size() - 24 - length;
  for (; k + 8 <= exe.size() - 24; k += 8) {
    uint64_t word = 0;
    std::memcpy(&word, exe.data() + k, 8);
    sum = (sum ^ word) * 0x100000001B3ull;
  }
  for (; k < exe.size() - 24; ++k) sum = (sum ^ static_cast<uint8_t>(exe[k])) * 0x100000001B3ull;
  // Only the checksum field is rewritten; length and magic number stay as they were.
  std::memcpy(exe.data() + exe.size() - 16, &sum, 8);
}

// An executable carries its checked program and no source text: the runtime in it cannot
// compile. An image that does not load (here its format stamp is changed, and sealed with a
// correct checksum, as another version of the toolchain would write it) is refused as damaged.
TEST_F(StandbyTest, AnExecutableCarriesNoSourcesAndRefusesAnImageThatDoesNotLoad) {
  Write("ok.kl", "PrintN(\"ran \" + Str(6 * 7)) ; a comment only the source holds\n");
  Standby s({});
  s.Line();
  s.Line();
  EXPECT_EQ(std::vector<std::string>{"SUCCESS"}, Compile(s, "ok.kl", (dir / "ok").string()));
  s.Send("END");
  EXPECT_EQ(0, s.Wait());
  // Runs the executable with standard output and error in one file and gives its exit code with
  // the first line it printed.
  auto run = [&] {
    std::string command = Quoted(dir / "ok") + " > " + Quoted(dir / "out") + " 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(dir / "out");
    std::string got;
    std::getline(in, got);
    return std::make_pair(WEXITSTATUS(status), got);
  };
  EXPECT_EQ(std::make_pair(0, std::string("ran 42")), run());
  std::fstream exe(dir / "ok", std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(exe), {});
  EXPECT_EQ(std::string::npos, bytes.find("a comment only the source holds"));
  // The executable's bytes must not hold the comment from the source.
  EXPECT_EQ(std::string::npos, bytes.find("ProcedureUnit"));  // nor the resident's
  // rfind takes the last occurrence of the stamp, and changing its eighth character alters it
  // while keeping the file's size.
  size_t stamp = bytes.rfind("KLIMAGE3");
  ASSERT_NE(std::string::npos, stamp);
  bytes[stamp + 7] = 'X';
  // Resealing keeps the checksum correct, so the refusal comes from the changed stamp and not from
  // a checksum mismatch.
  Reseal(bytes);
  exe.seekp(0);
  exe.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  exe.close();
  // A damaged image is a runtime error with exit code 4, not a crash.
  EXPECT_EQ(
      std::make_pair(4, std::string("Runtime error: the program in this executable is damaged")),
      run());
}

TEST_F(StandbyTest, CompileErrorsAnswerWithTheirDetails) {
  Write("inc.kli", "a = 1\nb = (\n");
  Write("main_inc.kl", "x = 1\nIncludeFile \"inc.kli\"\n");
  Write("main_macro.kl", "Macro Bad : y = ) : EndMacro\n\nBad\n");
  Write("main_plain.kl", "EnableExplicit\nz = 1\n");
  Standby s({});
  s.Line();
  s.Line();
  std::vector<std::string> inc = Compile(s, "main_inc.kl", (dir / "t").string());
  ASSERT_GE(inc.size(), 4u);
  EXPECT_EQ("ERROR\tSYNTAX\t2", inc[0]);
  EXPECT_EQ("INCLUDEFILE\t" + dir.string() + "/inc.kli\t2", inc[1]);
  EXPECT_EQ(0u, inc[2].rfind("MESSAGE\t", 0));
  EXPECT_EQ("OUTPUT\tCOMPLETE", inc.back());
  std::vector<std::string> macro = Compile(s, "main_macro.kl", (dir / "t").string());
  EXPECT_EQ("ERROR\tSYNTAX\t3", macro[0]);
  EXPECT_NE(std::find(macro.begin(), macro.end(), "MACRO\t3"), macro.end());
  EXPECT_NE(std::find(macro.begin(), macro.end(), "MACRO\tCOMPLETE"), macro.end());
  std::vector<std::string> plain = Compile(s, "main_plain.kl", (dir / "t").string());
  EXPECT_EQ((std::vector<std::string>{"ERROR\tSYNTAX\t2", "MESSAGE\tVariable not declared: z",
                                      "OUTPUT\tCOMPLETE"}),
            plain);
  // A source that does not exist is also answered as a syntax error.
  std::vector<std::string> missing = Compile(s, "nothing.kl", (dir / "t").string());
  EXPECT_EQ(0u, missing[0].rfind("ERROR\tSYNTAX\t", 0));
  s.Send("END");
  EXPECT_EQ(0, s.Wait());
}

TEST_F(StandbyTest, UnwritableTargetIsALinkerError) {
  Write("ok.kl", "x = 1\n");
  Standby s({});
  s.Line();
  s.Line();
  // The target's directory does not exist, so compiling succeeds and writing fails: the answer is
  // ERROR\tLINKER, one more line, then OUTPUT\tCOMPLETE.
  std::vector<std::string> r = Compile(s, "ok.kl", (dir / "no-such-dir" / "exe").string());
  ASSERT_EQ(3u, r.size());
  EXPECT_EQ("ERROR\tLINKER", r[0]);
  EXPECT_EQ("OUTPUT\tCOMPLETE", r[2]);
}

TEST_F(StandbyTest, StartErrorsReplaceReady) {
  struct Case {
    std::vector<std::string> options;
    std::string second;
  };
  // An unknown subsystem or option takes READY's place with an ERROR line; lower-case /thread is
  // accepted with /UNICODE.
  const Case cases[] = {
      {{"/SUBSYSTEM", "NoSuchThing"}, "ERROR\tSUBSYSTEM\tNoSuchThing"},
      {{"/BOGUS"}, "ERROR\tUnknown option: /BOGUS"},
      {{"/UNICODE", "/thread"}, "READY"},
  };
  for (const Case& c : cases) {
    Standby s(c.options);
    EXPECT_EQ(0u, s.Line().rfind("STARTING\t", 0));
    EXPECT_EQ(c.second, s.Line());
    // Closing input ends each session without an END request.
    s.CloseInput();
    s.Wait();
  }
}

TEST_F(StandbyTest, VersionIsOneLineAndTheGreetingCarriesIt) {
  std::string cmd = std::string("'") + KLCOMPILER + "' --version > " + Quoted(dir / "version");
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::ifstream in(dir / "version");
  std::string version;
  std::getline(in, version);
  EXPECT_EQ(0u, version.rfind("Korvalang substitute compiler ", 0));
  // The version line ends in " (Linux)": its last occurrence starts 8 characters before the end.
  EXPECT_EQ(version.size() - 8, version.rfind(" (Linux)"));
  Standby s({});
  std::string greeting = s.Line();
  // The greeting's last tab-separated field is the whole version line.
  EXPECT_EQ(version, greeting.substr(greeting.rfind('\t') + 1));
  s.CloseInput();
  EXPECT_EQ(0, s.Wait());
}

TEST_F(StandbyTest, PresentSubsystemFolderGivesReady) {
  fs::path compiler = CopyInstallation(dir / "home");
  fs::create_directories(dir / "home" / "subsystems" / "OpenGL");
  // Input from /dev/null gives the compiler end of file at once, so it answers its greeting and
  // exits.
  std::string cmd =
      Quoted(compiler) + " /STANDBY /SUBSYSTEM OpenGL < /dev/null > " + Quoted(dir / "answer");
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::ifstream in(dir / "answer");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ("READY", second);
}

TEST_F(StandbyTest, ClosedInputEndsWithExitZero) {
  Standby s({});
  s.Line();
  s.Line();
  // A request left unfinished when input closes still ends the session with exit code 0.
  s.Send("SOURCE\t/x.kl");
  s.CloseInput();
  EXPECT_EQ(0, s.Wait());
}

TEST_F(StandbyTest, DescriptorWritesArriveWholeInOrder) {
  // The program writes three 8-byte records, i then i * 10 as 4-byte values, to the descriptor
  // whose number is its first argument.
  Write("pipe.kl",
        "f = OpenDescriptor(#KL_Any, Val(ProgramParameter(0)))\n"
        "*m = AllocateMemory(8)\nFor i = 1 To 3 : PokeL(*m, i) : PokeL(*m + 4, i * 10) : "
        "WriteData(f, *m, 8) : Next\n");
  Standby s({});
  s.Line();
  s.Line();
  ASSERT_EQ(std::vector<std::string>{"SUCCESS"}, Compile(s, "pipe.kl", (dir / "pipe").string()));
  int p[2];
  ASSERT_EQ(0, pipe(p));
  pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    std::string fd = std::to_string(p[1]);
    // The child keeps the pipe's write end open across execl and passes its number as the
    // program's argument.
    execl((dir / "pipe").c_str(), (dir / "pipe").c_str(), fd.c_str(), nullptr);
    _exit(127);
  }
  // The parent closes its write end so read returns 0 once the program has ended, ending the loop.
  close(p[1]);
  std::vector<int32_t> got;
  int32_t v;
  while (read(p[0], &v, 4) == 4) got.push_back(v);
  close(p[0]);
  waitpid(child, nullptr, 0);
  // The records arrive whole and in order: 1, 10, 2, 20, 3, 30.
  EXPECT_EQ((std::vector<int32_t>{1, 10, 2, 20, 3, 30}), got);
}

}  // namespace
