#include "execution/test_launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../support/temp_dir.h"

namespace vorantis {
namespace {

// Why a result pipe could not be made, where a test needs one made.
std::string pipeError;

using test_support::EnvironmentVariable;
using test_support::TempDir;

struct Launch {
  std::vector<std::string> messages;
  PipeRead::Kind end = PipeRead::Kind::EndOfFile;  // how the reading ended
  ExitStatus status;
};

// Launches the stand-in test program (standin_program.sh) for one input file below a scratch
// directory and reads the pipe to its end, as the runner's read loop will.
class TestLaunchTest : public ::testing::Test {
 protected:
  TestLaunchTest() { std::filesystem::create_directories(InputDirectory()); }

  std::filesystem::path InputDirectory() const { return scratch_.Path() + "tests"; }
  std::string InputFile() const { return (InputDirectory() / "sample.kl").string(); }

  Launch Run(const std::string& scenario, const std::vector<std::string>& exclusions = {},
             std::uint64_t seed = 0) {
    EnvironmentVariable choice("STANDIN_SCENARIO", scenario.c_str());
    ResultPipe pipe;
    Process program;
    std::string error;
    EXPECT_TRUE(pipe.CreateResultPipe(&pipeError));
    EXPECT_TRUE(
        StartTestProgram(STANDIN_PROGRAM, InputFile(), exclusions, seed, pipe, program, &error))
        << error;
    Launch launch;
    PipeRead read;
    while ((read = pipe.ReadPipeMessage(kWaitForever)).kind == PipeRead::Kind::Message)
      launch.messages.push_back(read.text);
    launch.end = read.kind;
    launch.status = WaitForTestProgramEnd(program);
    return launch;
  }

  TempDir scratch_;
};

TEST_F(TestLaunchTest, ReadsEveryMessageUntilTheProgramHasGone) {
  using Kind = ExitStatus::Kind;
  using End = PipeRead::Kind;
  struct Case {
    std::string scenario;
    std::vector<std::string> messages;
    Kind kind;
    int number;
    End end = End::EndOfFile;
  } cases[] = {
      {"normal",
       {"VORANTIS", "TESTCOUNT:2", "TEST:First", "TESTOK", "TEST:Second", "TESTOK", "END"},
       Kind::Exited,
       0},
      {"empty-frames", {"", "", "", "TESTOK", "END"}, Kind::Exited, 0},
      {"split-writes", {"TEST:Split", "END"}, Kind::Exited, 0},
      {"nul-handling", {"NONUL", "AB", "END"}, Kind::Exited, 0},
      {"utf8", {"TEST:Größe", "END"}, Kind::Exited, 0},
      // Programs that never say "END": the end of the pipe ends the reading.
      {"dies", {"VORANTIS", "TEST:Crash"}, Kind::Signaled, 11},
      {"exit-without-end", {"VORANTIS"}, Kind::Exited, 1},
      {"exit2", {}, Kind::Exited, 2},
      {"cut-frame", {}, Kind::Exited, 1, End::CutShort},  // what arrived of it is no message
      {"closes-and-lingers", {}, Kind::Signaled, 9},      // killed after the grace
  };
  for (const Case& c : cases) {
    Launch launch = Run(c.scenario);
    EXPECT_EQ(launch.messages, c.messages) << c.scenario;
    EXPECT_EQ(launch.end, c.end) << c.scenario;
    EXPECT_EQ(launch.status.kind, c.kind) << c.scenario;
    EXPECT_EQ(launch.status.number, c.number) << c.scenario;
  }
}

TEST_F(TestLaunchTest, StartsTheProgramWithExclusionsAndSeedInTheInputFilesDirectory) {
  EnvironmentVariable own("KORVALANG_SEED", "5");
  Launch launch = Run("arguments", {"First", "Second Test", "third"}, 9223372036854775807u);
  ASSERT_EQ(launch.messages.size(), 6u);
  EXPECT_EQ(launch.messages[0], "ARGS:--Vorantis|-IFirst|-ISecond Test|-Ithird");
  EXPECT_EQ(launch.messages[1], "DIR:" + std::filesystem::canonical(InputDirectory()).string());
  EXPECT_TRUE(launch.messages[2].starts_with("STDOUT:pipe:")) << launch.messages[2];
  EXPECT_TRUE(launch.messages[3].starts_with("VARIABLE:")) << launch.messages[3];
  EXPECT_GT(launch.messages[3].size(), std::string("VARIABLE:").size());
  // The program's seed is the run's; Vorantis's own environment keeps its value.
  EXPECT_EQ(launch.messages[4], "SEED:9223372036854775807");
  EXPECT_STREQ(std::getenv("KORVALANG_SEED"), "5");
}

// Programs started at once from several threads each get their own descriptor's number; one
// left in Vorantis's environment is neither used nor changed.
TEST_F(TestLaunchTest, OnlyTheProgramGetsTheVariableNamingItsDescriptor) {
  EnvironmentVariable stale(kPipeVariable, "99");
  EnvironmentVariable choice("STANDIN_SCENARIO", "arguments");
  ResultPipe pipe;
  Process program;
  std::string error;
  ASSERT_TRUE(pipe.CreateResultPipe(&pipeError));
  const int descriptor = pipe.ChildDescriptor();
  ASSERT_TRUE(StartTestProgram(STANDIN_PROGRAM, InputFile(), {}, 0, pipe, program, &error))
      << error;
  std::vector<std::string> messages;
  PipeRead read;
  while ((read = pipe.ReadPipeMessage(kWaitForever)).kind == PipeRead::Kind::Message)
    messages.push_back(read.text);
  WaitForTestProgramEnd(program);
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[3], "VARIABLE:" + std::to_string(descriptor));
  EXPECT_STREQ(std::getenv(kPipeVariable), "99");
}

TEST_F(TestLaunchTest, AMissingProgramIsReportedAndThePipeStaysUsable) {
  ResultPipe pipe;
  Process program;
  std::string error;
  ASSERT_TRUE(pipe.CreateResultPipe(&pipeError));
  EXPECT_FALSE(
      StartTestProgram((scratch_.Path() + "gone"), InputFile(), {}, 0, pipe, program, &error));
  EXPECT_NE(error.find("cannot execute"), std::string::npos) << error;
  EXPECT_FALSE(program.IsStarted());
  // Nobody holds the write end any more, so a read cannot hang.
  EXPECT_EQ(pipe.ReadPipeMessage(kWaitForever).kind, PipeRead::Kind::EndOfFile);
}

TEST_F(TestLaunchTest, ReadsInShortSlicesWhileTheProgramIsQuiet) {
  EnvironmentVariable choice("STANDIN_SCENARIO", "slow");
  ResultPipe pipe;
  Process program;
  std::string error;
  ASSERT_TRUE(pipe.CreateResultPipe(&pipeError));
  ASSERT_TRUE(StartTestProgram(STANDIN_PROGRAM, InputFile(), {}, 0, pipe, program, &error))
      << error;
  int emptySlices = 0;
  PipeRead read;
  while ((read = pipe.ReadPipeMessage(std::chrono::milliseconds(10))).kind ==
         PipeRead::Kind::Nothing)
    ++emptySlices;
  EXPECT_GT(emptySlices, 0);
  EXPECT_EQ(read.kind, PipeRead::Kind::Message);
  EXPECT_EQ(read.text, "END");
  EXPECT_EQ(pipe.ReadPipeMessage(kWaitForever).kind, PipeRead::Kind::EndOfFile);
}

TEST(DescribeProgramEnd, NamesTheSignalOrTheExitCode) {
  EXPECT_EQ(DescribeProgramEnd({ExitStatus::Kind::Signaled, 11}),
            "The program was ended by signal 11 (Segmentation fault).");
  EXPECT_EQ(DescribeProgramEnd({ExitStatus::Kind::Exited, 1}),
            "The program ended with exit code 1.");
}

}  // namespace
}  // namespace vorantis
