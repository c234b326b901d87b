#include "sources/generated_program.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "execution/framework_text.h"
#include "sources/keywords.h"
#include "sources/scanner.h"

namespace vorantis {

namespace {

// What is gathered before it is written in one piece.
constexpr std::size_t kWriteChunk = 64 * 1024;

// The kind of a procedure other than a test, by the framework constant of its entry.
ProcedureKind FixtureKind(std::string_view entryKind) {
  if (entryKind == scanning::kShutdownEntryKind) return ProcedureKind::Shutdown;
  if (entryKind == scanning::kBeforeEntryKind) return ProcedureKind::Before;
  if (entryKind == scanning::kAfterEntryKind) return ProcedureKind::After;
  return ProcedureKind::Startup;
}

// The lines of a generated program, each written with its CR LF, through the descriptor that
// created the file.
class GeneratedFile : public TestEntryWriter {
 public:
  GeneratedFile(FileDescriptor file, std::vector<std::string>* testNames,
                std::vector<FixtureProcedure>* fixtures)
      : file_(std::move(file)), testNames_(testNames), fixtures_(fixtures) {}
  ~GeneratedFile() { Flush(); }
  GeneratedFile(const GeneratedFile&) = delete;
  GeneratedFile& operator=(const GeneratedFile&) = delete;
  bool IsOpen() const { return file_.IsOpen(); }

  void Line(std::string_view text) {
    Raw(text);
    Raw("\r\n");
  }
  void Raw(std::string_view bytes) {
    pending_ += bytes;
    if (pending_.size() >= kWriteChunk) Flush();
  }
  // After a failed write nothing more is written: the program is short and must not be
  // compiled.
  void Flush() {
    if (pending_.empty() || !failure_.empty()) return;
    if (!WriteAll(file_.Get(), pending_.data(), pending_.size())) failure_ = std::strerror(errno);
    pending_.clear();
  }
  /// "" while every write has succeeded, else why the first one failed.
  const std::string& Failure() const { return failure_; }

  // Called by the scanner for every new test procedure, in the order of discovery. The
  // conditional drops the entry when the procedure is not compiled (a branch of a compile-time
  // condition not taken), so that the program still compiles.
  void WriteTestEntry(std::string_view kind, std::string_view name) override {
    std::string n(name);
    Line("  CompilerIf Defined(" + n + ", #KL_Procedure)");
    Line("    Data.i " + std::string(kind));
    Line("    Data.s \"" + n + "\"");
    Line("    Data.i @" + n + "()");
    Line("  CompilerEndIf");
    if (kind == scanning::kTestEntryKind) {
      if (testNames_) testNames_->push_back(n);
    } else if (fixtures_) {
      fixtures_->push_back({n, FixtureKind(kind)});
    }
  }

 private:
  FileDescriptor file_;
  std::string pending_;
  std::string failure_;
  std::vector<std::string>* testNames_;
  std::vector<FixtureProcedure>* fixtures_;
};

// A string constant cannot hold a quote: it is closed, the quote joined as Chr(34), and a new
// constant opened.
std::string QuoteReplaced(const std::string& statement) {
  std::string replaced;
  for (char c : statement) {
    if (c == '"')
      replaced += "\"+Chr(34)+\"";
    else
      replaced += c;
  }
  return replaced;
}

void WriteHead(GeneratedFile& out, const std::string& testFile) {
  out.Raw(kGeneratedProgramStart);
  out.Line("; do not edit!");
  out.Line("");
  out.Raw(vorantis::FrameworkText());
  out.Line("");
  out.Line("XIncludeFile \"" + testFile + "\"");
  out.Line("");
  out.Line("DataSection");
  out.Line("  Vorantis_Tests:");
}

void WriteTail(GeneratedFile& out, const std::vector<AssertionRecord>& assertions) {
  out.Line("  Data.i #Vorantis_ListEnd");
  out.Line("");
  out.Line("  Vorantis_Assertions:");
  for (const AssertionRecord& record : assertions) {
    out.Line("  Data.i " + std::to_string(record.Line));
    out.Line("  Data.s \"" + record.File + "\"");
    out.Line("  Data.s \"" + QuoteReplaced(record.Statement) + "\"");
  }
  out.Line("  Data.i -1");
  out.Line("  Data.s \"\"");
  out.Line("  Data.s \"\"");
  out.Line("");
  out.Line("EndDataSection");
  out.Line("");
}

}  // namespace

int WriteTestProgram(const std::string& testFile, FileDescriptor generatedFile,
                     CompilerVariants& variants, TestProgramReporter& reporter,
                     std::vector<std::string>* testNames, std::vector<FixtureProcedure>* fixtures) {
  variants = kDefaultCompilerVariants;
  if (testNames) testNames->clear();
  if (fixtures) fixtures->clear();
  // The test file is named in a string constant of an include statement, which can hold
  // neither (the toolchain takes no expression but joined constants there).
  if (testFile.find_first_of("\"\r\n") != std::string::npos) {
    reporter.RecordParserError(
        "Cannot include a file whose path holds a double quote or a line break.", testFile,
        testFile, -1);
    return -1;
  }
  GeneratedFile out(std::move(generatedFile), testNames, fixtures);
  ScanContext context;
  context.Reset(testFile, out, reporter);
  if (!out.IsOpen()) {
    reporter.RecordParserError("Cannot create temporary source file.", testFile, testFile, -1);
    return -1;
  }
  WriteHead(out, testFile);
  int tests = ScanSourceFile(context, testFile, variants, true);
  WriteTail(out, context.Assertions);
  out.Flush();
  if (!out.Failure().empty()) {
    reporter.RecordParserError("Cannot write the test program: " + out.Failure(), testFile,
                               testFile, -1);
    return -1;
  }
  if (tests == 0) reporter.RecordSkippedFile(testFile);
  return tests;
}

}  // namespace vorantis
