#include "compiler/standby_compiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../support/processes.h"
#include "../support/temp_dir.h"
#include "../support/watchdog.h"
#include "platform/orphans.h"

namespace vorantis {
namespace {

using test_support::EnvironmentVariable;
using test_support::ReadProcess;
using test_support::TempDir;
using test_support::Watchdog;

// The stand-in compiler (standin_compiler.sh) plays the exchange named by its first option and
// logs what it was given.
class StandbyCompilerTest : public ::testing::Test {
 protected:
  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    std::ifstream log(logPath_);
    for (std::string line; std::getline(log, line);)
      if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
    return lines;
  }

  // True once the last process the stand-in logged has ended and, when it is this process's
  // child, been reaped (a zombie still answers kill()). One it left behind is someone else's
  // to reap, and it gets five seconds to go.
  bool LastCompilerIsGone() const {
    std::vector<std::string> pids = LogLines("PID ");
    if (pids.empty()) return false;
    const pid_t pid = std::stoi(pids.back());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!IsGone(pid)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  static bool IsGone(pid_t pid) {
    const auto process = ReadProcess(pid);
    return !process || (process->state == 'Z' && process->parent != ::getpid());
  }

  TempDir scratch_;
  std::string logPath_ = (scratch_.Path() + "log");
  EnvironmentVariable log_{"STANDIN_LOG", logPath_.c_str()};
  StandbyCompiler compiler_{STANDIN_COMPILER};
};

TEST_F(StandbyCompilerTest, StartChecksBothGreetingLines) {
  struct Case {
    std::string scenario;
    bool started;
    std::string version;
    std::string error;
  } cases[] = {
      {"success", true, "Stand-in 5.2 (Linux)", ""},
      {"subsystem", false, "Stand-in", "Missing Subsystem: Gtk3"},
      {"start-error", false, "Stand-in", "Unknown option: /FOO"},
      {"odd-second-line", false, "Stand-in", "Unknown compiler response: WHAT\tNOW"},
      {"no-greeting", false, "", "Unknown compiler response: Hello there"},
      {"silent", false, "", "Unknown compiler response: "},
      {"start-error-and-hang", false, "Stand-in", "busy"},  // killed after the grace
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compiler_.StartCompiler(c.scenario), c.started) << c.scenario;
    EXPECT_EQ(compiler_.CompilerVersion(), c.version) << c.scenario;
    EXPECT_EQ(compiler_.CompilerError(), c.error) << c.scenario;
    compiler_.StopCompiler();
    EXPECT_TRUE(LastCompilerIsGone()) << c.scenario;
  }
}

TEST_F(StandbyCompilerTest, AProgramThatCannotStartLeavesTheErrorEmpty) {
  StandbyCompiler missing((scratch_.Path() + "no-compiler"));
  EXPECT_FALSE(missing.StartCompiler(""));
  EXPECT_EQ(missing.CompilerError(), "");
  EXPECT_EQ(missing.CompilerVersion(), "");
}

TEST_F(StandbyCompilerTest, SendsOptionsAsArgumentsAndTheRequestLinesInOrder) {
  ASSERT_TRUE(compiler_.StartCompiler(" success  /UNICODE /SUBSYSTEM gtk"))
      << compiler_.CompilerError();
  EXPECT_TRUE(compiler_.CompileProgram("/tmp/Vorantis_TempFile0.kl", "/src/tests/",
                                       "/tmp/Vorantis_TempFile0", "\tTHREAD"));
  compiler_.StopCompiler();
  ASSERT_TRUE(compiler_.StartCompiler("success"));
  EXPECT_TRUE(compiler_.CompileProgram("a.kl", "b/", "c", ""));
  compiler_.StopCompiler();

  EXPECT_EQ(LogLines("ARG "),
            (std::vector<std::string>{"/STANDBY", "success", "/UNICODE", "/SUBSYSTEM", "gtk",
                                      "/STANDBY", "success"}));
  EXPECT_EQ(LogLines("REQ "),
            (std::vector<std::string>{"SOURCE\t/tmp/Vorantis_TempFile0.kl",
                                      "INCLUDEPATH\t/src/tests/", "TARGET\t/tmp/Vorantis_TempFile0",
                                      "COMPILE\tTHREAD\tONERROR", "END", "SOURCE\ta.kl",
                                      "INCLUDEPATH\tb/", "TARGET\tc", "COMPILE\tONERROR", "END"}));
}

TEST_F(StandbyCompilerTest, TurnsEveryCompileAnswerIntoSuccessOrAnErrorText) {
  struct Case {
    std::string scenario;
    bool compiled;
    std::string error;
  } cases[] = {
      {"success", true, ""},
      {"success-crlf", true, ""},
      {"syntax", false,
       "On line: 12\r\nIn included file: /src/lib/helpers.kl(Line: 4)\r\n"
       "Error: Garbage at the end of the line."},
      {"syntax-main", false, "On line: 3\r\nError: Syntax error."},
      {"linker-two", false, "cannot write /tmp/out\r\ndisk full"},
      {"linker-none", false, ""},
      {"assembler", false, "bad opcode"},
      {"resource", false, "icon missing"},
      {"unknown-answer", false, "Unknown compiler response: HUH\tWHAT"},
      // The compiler's output ends in the middle: the compile ends with what came so far.
      {"dies-before-answer", false, "Unknown compiler response: "},
      {"dies-in-syntax", false, "On line: 3\r\nError: Unexpected end"},
      {"dies-in-macro", false, "On line: 3"},
      {"dies-in-linker", false, "first\r\nsecond"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(compiler_.StartCompiler(c.scenario)) << c.scenario;
    EXPECT_EQ(compiler_.CompileProgram("main.kl", "/src/", "main", ""), c.compiled) << c.scenario;
    EXPECT_EQ(compiler_.CompilerError(), c.error) << c.scenario;
    compiler_.StopCompiler();
    EXPECT_TRUE(LastCompilerIsGone()) << c.scenario;
  }
}

TEST_F(StandbyCompilerTest, CompilingNeedsARunningCompiler) {
  EXPECT_FALSE(compiler_.CompileProgram("main.kl", "/src/", "main", ""));
  EXPECT_EQ(compiler_.CompilerError(), "Compiler not running.");
  ASSERT_TRUE(compiler_.StartCompiler("success"));
  compiler_.StopCompiler();
  compiler_.StopCompiler();  // harmless the second time
  EXPECT_FALSE(compiler_.CompileProgram("main.kl", "/src/", "main", ""));
  EXPECT_EQ(compiler_.CompilerError(), "Compiler not running.");
}

TEST_F(StandbyCompilerTest, APathWithALineBreakIsRefusedBeforeAnyRequestIsSent) {
  ASSERT_TRUE(compiler_.StartCompiler("success"));
  EXPECT_FALSE(compiler_.CompileProgram("main.kl", "/src/evil\nTARGET\t/etc/x/", "main", ""));
  EXPECT_EQ(compiler_.CompilerError(),
            "Cannot pass a path with a line break to the compiler: /src/evil\nTARGET\t/etc/x/");
  EXPECT_FALSE(compiler_.CompileProgram("main.kl", "/src/", "main\r", ""));
  compiler_.StopCompiler();
  EXPECT_EQ(LogLines("REQ "), std::vector<std::string>{"END"});
}

TEST_F(StandbyCompilerTest, ACompilerThatIgnoresEndIsKilledAfterTheGrace) {
  ASSERT_TRUE(compiler_.StartCompiler("ignore-end"));
  ASSERT_TRUE(compiler_.CompileProgram("main.kl", "/src/", "main", ""));
  compiler_.StopCompiler();
  EXPECT_EQ(LogLines("REQ ").back(), "END");
  EXPECT_TRUE(LastCompilerIsGone());
}

// A compiler that takes longer than the time limit over its greeting or a compile request is
// killed, and the error says so; one that keeps within it is not disturbed.
TEST_F(StandbyCompilerTest, ACompilerPastTheTimeLimitIsKilled) {
  Watchdog watchdog(60);
  StandbyCompiler limited(STANDIN_COMPILER, 1);
  const std::string tooLong = "The compiler took longer than 1 seconds.";
  EXPECT_FALSE(limited.StartCompiler("hangs-before-greeting"));
  EXPECT_EQ(limited.CompilerError(), tooLong);
  EXPECT_TRUE(LastCompilerIsGone());
  for (const char* scenario : {"hangs-in-compile", "hangs-in-linker"}) {
    ASSERT_TRUE(limited.StartCompiler(scenario)) << scenario;
    EXPECT_FALSE(limited.CompileProgram("main.kl", "/src/", "main", "")) << scenario;
    EXPECT_EQ(limited.CompilerError(), tooLong) << scenario;
    limited.StopCompiler();
    EXPECT_TRUE(LastCompilerIsGone()) << scenario;
  }
  ASSERT_TRUE(limited.StartCompiler("linker-two"));
  EXPECT_FALSE(limited.CompileProgram("main.kl", "/src/", "main", ""));
  EXPECT_EQ(limited.CompilerError(), "cannot write /tmp/out\r\ndisk full");
  limited.StopCompiler();
}

// A process the compiler left behind that writes without pause does not keep the read going:
// once the compiler has gone, what it wrote is read, then the rest is given up and the process
// killed.
TEST_F(StandbyCompilerTest, AWriterLeftBehindDoesNotHoldTheCompileForEver) {
  Watchdog watchdog(60);
  AdoptOrphans();  // as vorantis does: the writer comes back here and is seen to end
  ASSERT_TRUE(compiler_.StartCompiler("dies-leaving-writer"));
  EXPECT_FALSE(compiler_.CompileProgram("main.kl", "/src/", "main", ""));
  const std::string& error = compiler_.CompilerError();
  EXPECT_TRUE(error.starts_with("first\r\n")) << error.substr(0, 100);
  EXPECT_TRUE(error.ends_with(
      "\r\nA process the compiler left running kept its output open and was killed."));
  compiler_.StopCompiler();
  EXPECT_TRUE(LastCompilerIsGone()) << "the writer it left";
}

}  // namespace
}  // namespace vorantis
