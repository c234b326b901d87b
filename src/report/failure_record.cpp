#include "report/failure_record.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>

#include "platform/files.h"

namespace vorantis {

namespace {

// The first line of every record, with the version of its layout.
constexpr std::string_view kRecordStart = "Vorantis failed tests 1";

// Fields are separated by tabs and entries by line breaks, which a path may hold too.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string Unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char c = text[++i];
    plain += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return plain;
}

// "file<TAB>variant<TAB>test" into `test`; false when the line has not three fields.
bool ReadEntry(const std::string& line, FailedTest& test) {
  const std::size_t first = line.find('\t');
  const std::size_t second = line.find('\t', first + 1);
  if (first == std::string::npos || second == std::string::npos ||
      line.find('\t', second + 1) != std::string::npos)
    return false;
  test = {Unescaped(line.substr(0, first)), Unescaped(line.substr(first + 1, second - first - 1)),
          Unescaped(line.substr(second + 1))};
  return true;
}

// FNV-1a: a name for the base directory that any path gives, stable from build to build.
std::string DirectoryKey(std::string_view directory) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : directory) hash = (hash ^ c) * 1099511628211ull;
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
  return key;
}

}  // namespace

std::string FailureRecordPath(const std::string& cacheDirectory, const std::string& baseDirectory) {
  return cacheDirectory + "failed-tests-" + DirectoryKey(baseDirectory) + ".txt";
}

RecordStatus ReadFailureRecord(const std::string& path, const std::string& baseDirectory,
                               std::vector<FailedTest>* tests, std::string* error) {
  tests->clear();
  FileIdentity identity;
  if (!IdentifyFile(path, &identity)) return RecordStatus::Missing;
  std::string text;
  if (!ReadToEnd(path, &text)) {
    *error = "cannot be read";
    return RecordStatus::Unreadable;
  }
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kRecordStart) {
    *error = "is not a record of failed tests";
    return RecordStatus::Unreadable;
  }
  // Two base directories with the same key share the file; the last run's counts.
  if (!std::getline(lines, line) || Unescaped(line) != baseDirectory) return RecordStatus::Missing;
  for (FailedTest test; std::getline(lines, line);) {
    if (!ReadEntry(line, test)) {
      tests->clear();
      *error = "is damaged";
      return RecordStatus::Unreadable;
    }
    tests->push_back(std::move(test));
  }
  return RecordStatus::Read;
}

bool WriteFailureRecord(const std::string& path, const std::string& baseDirectory,
                        const std::vector<FailedTest>& tests, std::string* error) {
  std::string text = std::string(kRecordStart) + "\n" + Escaped(baseDirectory) + "\n";
  for (const FailedTest& test : tests)
    text += Escaped(test.file) + "\t" + Escaped(test.variant) + "\t" + Escaped(test.test) + "\n";
  return ReplaceFileWhole(path, text, error);
}

void FailureRecorder::OnEvent(const RunEvent& event) {
  std::visit([this](const auto& e) { Take(e); }, event);
}

void FailureRecorder::Take(const FileStarted& e) {
  file_ = e.path;
  variant_.clear();
  takenUp_.insert(e.path);
}

void FailureRecorder::Take(const VariantStarted& e) {
  EndRunningTest();
  variant_ = e.label;
}

void FailureRecorder::Take(const TestStarted& e) {
  running_ = e.name;
  started_.insert({file_, variant_, e.name});
}

// A failure while a test runs is the test's; a before or after procedure's is its test's when
// that is known; any other keeps the whole variant from being tested.
void FailureRecorder::Take(const TestFailed& e) {
  std::string test = std::exchange(running_, {});
  const bool aroundTest =
      e.procedure == ProcedureKind::Before || e.procedure == ProcedureKind::After;
  if (test.empty() || e.procedure != ProcedureKind::Test)
    test = aroundTest && !e.forTest.empty() ? e.forTest : std::string(kWholeFile);
  Add(e.inputFile, e.variantLabel, test);
}

void FailureRecorder::Take(const ParserProblem& e) {
  if (!e.warning) Add(e.mainFile, "", std::string(kWholeFile));
}

void FailureRecorder::EndRunningTest() {
  if (!running_.empty()) Add(file_, variant_, std::exchange(running_, {}));
}

void FailureRecorder::Add(const std::string& file, const std::string& variant,
                          const std::string& test) {
  failed_.insert({file, variant, test});
}

std::vector<FailedTest> FailureRecorder::Merged(const std::vector<FailedTest>& earlier) const {
  std::set<FailedTest> merged(failed_);
  for (const FailedTest& test : earlier) {
    const bool testedAgain =
        test.test == kWholeFile ? takenUp_.contains(test.file) : started_.contains(test);
    if (!testedAgain) merged.insert(test);
  }
  return {merged.begin(), merged.end()};
}

}  // namespace vorantis
