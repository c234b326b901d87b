// Runs every korvalang/tests/<feature>/*.kl program with `klcompiler --run` and as the
// executable klcompiler writes, and compares its output with the `; expect:` lines, its exit
// code with `; exit:`, and its standard error with the `; stderr:` fragments written in it.
// `; args:` and `; options:` give the program's arguments and compiler options, `; env:`
// assignments to the environment (after KORVALANG_SEED=7, which every program gets).
// A program without `; stderr:` lines must leave standard error empty.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Expectation {
  std::string stdoutText;
  std::vector<std::string> stderrParts;
  std::string args;
  std::string options;
  std::string environment;
  int exitCode = 0;
};

Expectation ReadExpectation(const fs::path& file) {
  Expectation e;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto value = [&](const std::string& tag) -> std::string* {
      size_t at = line.find("; " + tag + ":");
      if (at == std::string::npos) return nullptr;
      static std::string v;
      v = line.substr(at + tag.size() + 3);
      if (!v.empty() && v[0] == ' ') v.erase(0, 1);
      return &v;
    };
    if (auto v = value("expect"))
      e.stdoutText += *v + "\n";
    else if (auto v = value("stderr"))
      e.stderrParts.push_back(*v);
    else if (auto v = value("exit"))
      e.exitCode = std::stoi(*v);
    else if (auto v = value("args"))
      e.args = *v;
    else if (auto v = value("options"))
      e.options = *v;
    else if (auto v = value("env"))
      e.environment += " " + *v;
  }
  return e;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Programs() {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(KORVALANG_TESTS))
    if (entry.path().extension() == ".kl" && entry.path().parent_path().filename() != "includes")
      out.push_back(fs::relative(entry.path(), KORVALANG_TESTS).string());
  std::sort(out.begin(), out.end());
  return out;
}

class Golden : public testing::TestWithParam<std::string> {};

// Runs `program` (a shell command line without redirections) in `work` and checks it.
void ExpectRun(const Expectation& want, const fs::path& work, const std::string& program) {
  SCOPED_TRACE(program);
  fs::path out = work / "stdout", err = work / "stderr";
  std::string command = "cd '" + work.string() + "' && KORVALANG_SEED=7" + want.environment + " " +
                        program + " " + want.args + " >'" + out.string() + "' 2>'" + err.string() +
                        "' </dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  std::string gotOut = ReadFile(out), gotErr = ReadFile(err);
  EXPECT_EQ(want.stdoutText, gotOut) << "stderr: " << gotErr;
  EXPECT_EQ(want.exitCode, WEXITSTATUS(status)) << "stderr: " << gotErr;
  for (const std::string& part : want.stderrParts)
    EXPECT_NE(gotErr.find(part), std::string::npos) << "stderr: " << gotErr;
  if (want.stderrParts.empty()) {
    EXPECT_EQ("", gotErr);
  }
}

// Each program runs twice: compiled in memory (--run), and as the executable the compiler
// writes, which starts from the checked program it carries.
TEST_P(Golden, OutputAndExitCodeMatch) {
  fs::path file = fs::path(KORVALANG_TESTS) / GetParam();
  Expectation want = ReadExpectation(file);
  // Programs run in a scratch directory: the files they write stay out of the sources.
  fs::path work = fs::temp_directory_path() / ("kl_golden_" + std::to_string(getpid()));
  fs::create_directories(work);
  std::string compiler = "'" KLCOMPILER "' " + want.options;
  ExpectRun(want, work, compiler + " --run '" + file.string() + "'");
  std::string executable = (work / "program").string();
  std::string compile = compiler + " '" + file.string() + "' -o '" + executable + "'";
  int compiled = std::system(compile.c_str());
  EXPECT_EQ(0, compiled) << compile;
  if (compiled == 0) ExpectRun(want, work, "'" + executable + "'");
  fs::remove_all(work);
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string n = info.param.substr(0, info.param.size() - 3);
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Programs, Golden, testing::ValuesIn(Programs()), TestName);

}  // namespace
