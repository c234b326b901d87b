// Runs the real vorantis binary and checks what it prints and how it exits.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/version_banner.h"
#include "support/temp_dir.h"

using vorantis::testing::TempDir;

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Runs vorantis without a shell, in `directory`; the outputs are small enough for the
// pipes, so reading them one after the other after the exit cannot block.
Outcome RunVorantis(const std::vector<std::string>& arguments, const std::string& directory) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(VORANTIS_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VORANTIS_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome;
  outcome.out = ReadAll(out[0]);
  outcome.err = ReadAll(err[0]);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

const std::string kHelp = std::string(VersionBanner()) + "\n" +
    "\n"
    "  Usage: vorantis [Options] TestFiles\n"
    "\n"
    "Without any arguments, Vorantis starts in full interactive mode,\n"
    "where all options can be set from a GUI.\n"
    "\n"
    "With commandline arguments, Vorantis runs without a GUI and outputs\n"
    "only failure messages.\n"
    "\n"
    "Options can be:\n"
    "\n"
    "/COMPILER <exe>\n"
    "          Specify the compiler exe To use. If this parameter\n"
    "          is not used, Vorantis searches for the compiler in\n"
    "          this order:\n"
    "            - the KORVALANG_HOME environment variable\n"
    "            - the PATH environment variable\n"
    "            - the Registry\n"
    "/FILES <listfile>\n"
    "          Specify a file containing a list of files to test.\n"
    "          The file should contain one entry per line. Wildcards\n"
    "          are allowed.\n"
    "/GUI      Display a GUI for progress information and messages.\n"
    "/VERBOSE  Display information on currently running tests.\n"
    "          (ignored when /GUI is specified)\n"
    "/QUIET    Hide all warning messages. (also for /GUI mode)\n"
    "/IGNORE   Run all tests and do not stop on errors.\n"
    "/REPORT <html file>\n"
    "          Generate a test report in html.\n"
    "/VERSION  Print version info and quit.\n"
    "/?\n"
    "/HELP     Display this help.\n"
    "\n";

class VorantisCommandTest : public testing::Test {
 protected:
  TempDir dir;
};

TEST_F(VorantisCommandTest, HelpIsPrintedLineForLineAndEndsTheRun) {
  for (std::vector<std::string> args : {std::vector<std::string>{"/?"}, {"-h"}, {"a.kl", "/help", "b.kl"}}) {
    Outcome o = RunVorantis(args, dir.Path());
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.out, kHelp);
  }
}

TEST_F(VorantisCommandTest, VersionIsOneLine) {
  Outcome o = RunVorantis({"/VERSION"}, dir.Path());
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, std::string(VersionBanner()) + "\n");
  EXPECT_TRUE(o.out.starts_with("Vorantis 1.1"));
}

TEST_F(VorantisCommandTest, UnreadableListFileIsReportedWithExitCodeOne) {
  Outcome o = RunVorantis({"/FILES", "missing.txt", "a.kl"}, dir.Path());
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "Vorantis: Cannot read listfile: missing.txt\n");
}

TEST_F(VorantisCommandTest, NoInputFilesIsReportedWithExitCodeOne) {
  Outcome o = RunVorantis({"/VERBOSE", "/FILES", dir.Write("empty.txt", "; nothing\n")}, dir.Path());
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out, "Vorantis: No input files given\nTry 'Vorantis /?' for more information\n");
}

}  // namespace
