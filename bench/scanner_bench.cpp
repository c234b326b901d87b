// ScanSourceFile over a large generated test source, next to `grep -c -i procedureunit`
// over the same file in the same run. Both read the file from the page cache.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sources/scanner.h"

using namespace vorantis;

namespace {

constexpr std::size_t kSourceBytes = 48u << 20;

// Ordinary Korvalang code with comments, strings and character constants, and every
// eighth procedure a test with assertions, so the hot loop sees keywords where real
// test files have them.
std::string Block(int n) {
  const std::string id = std::to_string(n);
  std::string text = "; Helpers for part " + id +
                     " of the accounting module\n"
                     "Procedure.i Accumulate_" +
                     id +
                     "(List values.i(), limit.i = 100)\n"
                     "  Protected total.i = 0, label$ = \"Sum of part " +
                     id +
                     "; with Assert in text\"\n"
                     "  ForEach values()\n"
                     "    If values() > limit And values() <> 'X' : Continue : EndIf\n"
                     "    total + values() ; running total, IncludeFile in a comment\n"
                     "  Next\n"
                     "  ProcedureReturn total\n"
                     "EndProcedure\r\n\r\n";
  if (n % 8 == 0) {
    text += "ProcedureUnit AccumulateWorks_" + id +
            "()\n"
            "  NewList numbers.i() : AddElement(numbers()) : numbers() = " +
            id +
            "\n"
            "  Assert(Accumulate_" +
            id + "(numbers()) = " + id +
            ", \"one element\")\n"
            "  AssertString(Str(Accumulate_" +
            id + "(numbers())), \"" + id +
            "\", \"as text\")\n"
            "EndProcedureUnit\n\n";
  }
  return text;
}

std::string SourcePath() {
  static const std::string path = [] {
    std::string file =
        (std::filesystem::temp_directory_path() / "vorantis-scanner-bench.kl").string();
    std::ofstream out(file, std::ios::binary);
    std::size_t written = 0;
    for (int n = 0; written < kSourceBytes; ++n) {
      std::string block = Block(n);
      out << block;
      written += block.size();
    }
    return file;
  }();
  return path;
}

class CountingCallouts : public TestEntryWriter, public ParserProblemReporter {
 public:
  void WriteTestEntry(std::string_view, std::string_view) override { ++entries; }
  void RecordParserError(std::string_view, const std::string&, const std::string&, int) override {
    ++problems;
  }
  void RecordParserWarning(std::string_view, const std::string&, const std::string&, int) override {
    ++problems;
  }
  long entries = 0;
  long problems = 0;
};

void BM_ScanSourceFile(benchmark::State& state) {
  const std::string path = SourcePath();
  CountingCallouts callouts;
  ScanContext context;
  int tests = 0;
  for (auto _ : state) {
    // Emptying the previous scan's records is not part of the scan.
    state.PauseTiming();
    std::vector<std::string> variants{"", " /UNICODE"};
    context.Reset(path, callouts, callouts);
    state.ResumeTiming();
    tests = ScanSourceFile(context, path, variants, true);
    benchmark::DoNotOptimize(tests);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  state.counters["tests"] = tests;
  state.counters["assertions"] = static_cast<double>(context.Assertions.size());
  state.counters["problems"] = static_cast<double>(callouts.problems);
}

// CPU time used by finished children so far, in seconds.
double ChildrenCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Its output goes to a pipe that is read: with standard output on /dev/null, GNU grep
// stops at the first match.
long GrepCount(const std::string& path) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execlp("grep", "grep", "-c", "-i", "procedureunit", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::stol(text);
}

void BM_GrepCountProcedureUnit(benchmark::State& state) {
  const std::string path = SourcePath();
  long count = 0;
  for (auto _ : state) {
    double before = ChildrenCpuSeconds();
    count = GrepCount(path);
    state.SetIterationTime(ChildrenCpuSeconds() - before);
    if (count < 0) state.SkipWithError("grep failed");
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  state.counters["lines"] = static_cast<double>(count);
}

}  // namespace

// The machine is shared, so both are measured in CPU time: the scanner's own, and
// grep's as its process reports it.
BENCHMARK(BM_ScanSourceFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GrepCountProcedureUnit)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK_MAIN();
