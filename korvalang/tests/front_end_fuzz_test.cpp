// Bounded random mutation of the corpus programs through the whole front end:
// every mutant must come back as a program or as errors with a place, never a
// crash or a hang. The seed is fixed so a failure can be replayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "front_end.h"
#include "program_image.h"
#include "run_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// KL_FUZZ_SEED replaces the fixed seed for longer runs by hand.
unsigned Seed(unsigned fixed) {
  const char* s = std::getenv("KL_FUZZ_SEED");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : fixed;
}

std::string Mutate(std::string s, std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 4);
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits && !s.empty(); ++k) {
    size_t at = rng() % s.size();
    switch (kind(rng)) {
      case 0: s[at] = static_cast<char>(rng() % 256); break;                    // any byte
      case 1: s.erase(at, 1 + rng() % 8); break;                                // drop bytes
      case 2: s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 40)); break;  // copy a piece
      case 3: s.insert(at, "()\\:;\"#@*$%"[rng() % 11], 1); break;              // punctuation
      default: s.resize(at); break;                                             // truncate
    }
  }
  return s;
}

TEST(FrontEndFuzz, MutatedProgramsNeverCrash) {
  std::mt19937 rng(Seed(12345));
  std::vector<std::string> corpus;
  for (const auto& e : fs::recursive_directory_iterator(KORVALANG_TESTS))
    if (e.path().extension() == ".kl" || e.path().extension() == ".kli") {
      std::ifstream in(e.path(), std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  ASSERT_FALSE(corpus.empty());
  for (int round = 0; round < 3000; ++round) {
    std::string text = Mutate(corpus[rng() % corpus.size()], rng);
    kl::MemorySources files(
        {{"/fuzz/main.kl", text}, {"/fuzz/includes/part.kli", text.substr(0, text.size() / 2)}});
    kl::CompileRequest request{"/fuzz/main.kl", "/fuzz/", {}, {}};
    kl::Diagnostics diags;
    auto program = kl::CompileSource(request, files, diags);
    if (!program) {
      ASSERT_TRUE(diags.Any()) << "round " << round;
      for (const kl::Diagnostic& d : diags.List())
        EXPECT_FALSE(d.message.empty()) << "round " << round;
    }
  }
}

std::vector<std::string> Corpus() {
  std::vector<std::string> corpus;
  for (const auto& e : fs::recursive_directory_iterator(KORVALANG_TESTS))
    if (e.path().extension() == ".kl") {
      std::ifstream in(e.path(), std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  return corpus;
}

// The image and messages of `text`, included by a main source as a test file is, compiled as
// for an executable (body by body) or whole.
std::string CompiledAsIncluded(const std::string& text, bool onlyImage) {
  kl::MemorySources files(
      {{"/fuzz/main.kl", "XIncludeFile \"tests.kli\"\n"}, {"/fuzz/tests.kli", text}});
  kl::CompileRequest request{"/fuzz/main.kl", "/fuzz/", {}, {}, onlyImage};
  kl::Diagnostics diags;
  auto program = kl::CompileSource(request, files, diags);
  std::string out;
  for (const kl::Diagnostic& d : diags.List())
    out += d.file + ":" + std::to_string(d.line) + ": " + d.message + "\n";
  return program ? out + kl::SaveProgramImage(*program) : out;
}

// Checking and writing each body as soon as it is parsed must come out as checking the whole
// program, whatever the program: every corpus program, and mutants of them.
TEST(FrontEndFuzz, ProgramsCheckedBodyByBodyComeOutAsCheckedWhole) {
  std::mt19937 rng(Seed(2468));
  std::vector<std::string> corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  for (size_t round = 0; round < corpus.size() + 1500; ++round) {
    std::string text =
        round < corpus.size() ? corpus[round] : Mutate(corpus[rng() % corpus.size()], rng);
    ASSERT_EQ(CompiledAsIncluded(text, false), CompiledAsIncluded(text, true))
        << "round " << round << "\n"
        << text;
  }
}

// Runs a checked program in a child process with a time limit; returns the wait status.
int RunInChild(const kl::Program& program, const fs::path& dir) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(90);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    alarm(2);
    _exit(kl::RunProgram(program, {}));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Mutants that still compile are run: they may fail with a runtime error or be
// stopped by the time limit, but never die of a signal of their own.
TEST(InterpreterFuzz, MutatedProgramsThatCompileNeverCrash) {
  std::mt19937 rng(Seed(777));
  std::vector<std::string> corpus = Corpus();
  fs::path dir = fs::temp_directory_path() / ("kl_fuzz_run_" + std::to_string(getpid()));
  fs::create_directories(dir / "includes");
  int ran = 0;
  for (int round = 0; round < 2000 && ran < 150; ++round) {
    std::string text = Mutate(corpus[rng() % corpus.size()], rng);
    kl::MemorySources files({{"/fuzz/main.kl", text}});
    kl::Diagnostics diags;
    auto program = kl::CompileSource({"/fuzz/main.kl", "/fuzz/", {}, {}}, files, diags);
    if (!program) continue;
    ++ran;
    int status = RunInChild(*program, dir);
    bool timedOut = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    EXPECT_TRUE(WIFEXITED(status) || timedOut)
        << "round " << round << " signal " << WTERMSIG(status) << "\n"
        << text;
  }
  fs::remove_all(dir);
}

// The checked program an executable carries: every corpus program's image loads back, one
// cut short is refused, and damaged ones are refused or loaded, never a crash.
TEST(ProgramImageFuzz, ImagesLoadAndDamagedOnesNeverCrash) {
  std::mt19937 rng(Seed(4242));
  int loaded = 0;
  for (const std::string& text : Corpus()) {
    kl::MemorySources files({{"/fuzz/main.kl", text}});
    kl::Diagnostics diags;
    auto program = kl::CompileSource({"/fuzz/main.kl", "/fuzz/", {}, {}}, files, diags);
    if (!program) continue;
    std::string image = kl::SaveProgramImage(*program);
    ASSERT_TRUE(kl::LoadProgramImage(image) != nullptr);
    ++loaded;
    EXPECT_EQ(nullptr, kl::LoadProgramImage(image.substr(0, rng() % image.size())));
    for (int round = 0; round < 200; ++round) {
      std::string damaged = image;
      damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
      kl::LoadProgramImage(damaged);
    }
  }
  EXPECT_GT(loaded, 10);
}

// The image fuzz target itself, over every corpus program with a few bytes of its image
// changed: what still loads runs, and the target aborts if it dies of a signal.
TEST(ProgramImageFuzz, DamagedImagesThatLoadRunWithoutCrashing) {
  std::mt19937 rng(Seed(9090));
  for (const std::string& text : Corpus())
    for (int round = 0; round < 100; ++round) {
      std::string input = {'\xFF', static_cast<char>(1 + rng() % 4)};
      for (int k = 0; k < 12; ++k) input += static_cast<char>(rng() % 256);
      input += text;
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

TEST(FrontEndFuzz, DeepNestingIsAnErrorNotACrash) {
  std::string chain = "x = 1";
  for (int i = 0; i < 200000; ++i) chain += "+1";
  const std::string cases[] = {std::string(100000, '('),
                               chain,
                               "s$ = \"a\"" + std::string(100000, '+') + "\"b\"\n",
                               "x = " + std::string(5000, '-') + "1\n",
                               std::string(3000, 'I') + "\n",
                               "CompilerIf " + std::string(100000, '(') + "\n",
                               "CompilerIf " + std::string(100000, '-') + "1\n",
                               [] {
                                 std::string s;
                                 for (int i = 0; i < 2000; ++i) s += "If 1\n";
                                 return s;
                               }()};
  for (const std::string& text : cases) {
    kl::MemorySources files({{"/fuzz/main.kl", text}});
    kl::Diagnostics diags;
    auto program = kl::CompileSource({"/fuzz/main.kl", "/fuzz/", {}, {}}, files, diags);
    EXPECT_TRUE(program || diags.Any());
  }
}

}  // namespace
