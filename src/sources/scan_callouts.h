#pragma once

#include <string>
#include <string_view>

namespace vorantis {

/// Receives one test entry per new test procedure, in the order of discovery. The
/// generated-program writer implements it; tests record the pairs.
class TestEntryWriter {
 public:
  virtual ~TestEntryWriter() = default;
  /// `kind` is the framework constant ("#Vorantis_Test", ...), `name` as written.
  virtual void WriteTestEntry(std::string_view kind, std::string_view name) = 0;
};

/// Where problems found in test sources go. `testFile` is the input file being
/// processed, `file` the one holding the problem, `line` its line or -1 for none.
class ParserProblemReporter {
 public:
  virtual ~ParserProblemReporter() = default;
  virtual void RecordParserError(std::string_view message, const std::string& testFile,
                                 const std::string& file, int line) = 0;
  virtual void RecordParserWarning(std::string_view message, const std::string& testFile,
                                   const std::string& file, int line) = 0;
};

/// Where the generated-program writer reports: the scanner's problems, and a test file that
/// holds no test.
class TestProgramReporter : public ParserProblemReporter {
 public:
  /// `testFile` holds no "ProcedureUnit" test and is not compiled.
  virtual void RecordSkippedFile(const std::string& testFile) = 0;
};

}  // namespace vorantis
