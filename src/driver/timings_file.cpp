/*
 * Reads the JUnit XML file of an earlier run into per-file times in milliseconds, keyed by
 * absolute path. Expat drives TimingsReader through static callbacks, and the reader keeps a stack
 * of open test suites, each collecting its file, its own time and the sum of its cases. When a
 * suite closes, its file gets the suite's time if it had one, otherwise the case total. Cases
 * outside a suite that names a file count towards their own file attribute. The first problem
 * found stops the parser and is what ReadTimingsFile reports.
 */
#include "driver/timings_file.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "sources/path_helpers.h"

namespace vorantis {

namespace {

// Longer than any run: a time above it is a mistake, not a record.
constexpr double kMostSeconds = 1e9;

// Seconds as JUnit writes them ("12.345"), in milliseconds; nullopt for anything else.
std::optional<std::int64_t> Milliseconds(std::string_view text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  // The whole text must parse. `!(seconds >= 0)` also rejects NaN. For example "12.3456" gives
  // 12345.6, which rounds to 12346, while "1.2s" fails because the parse stops early.
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (text.empty() || error != std::errc() || stop != end || !(seconds >= 0) ||
      seconds > kMostSeconds)
    return std::nullopt;
  return std::llround(seconds * 1000);
}

const char* AttributeOf(const XML_Char** attributes, const char* name) {
  // Expat's attribute array alternates names and values and ends with a null name.
  for (; *attributes; attributes += 2) {
    if (std::strcmp(attributes[0], name) == 0) return attributes[1];
  }
  return nullptr;
}

// The walk over the document: the suites open around the element being read.
class TimingsReader {
 public:
  TimingsReader(const std::string& path, const std::string& baseDirectory, FileTimes& times)
      : path_(path), baseDirectory_(baseDirectory), times_(times) {}

  bool Read(const std::string& text, std::string& problem);

 private:
  struct Suite {
    std::string file;  ///< "" when the suite names none
    std::optional<std::int64_t> time;
    std::int64_t caseTimes = 0;
  };

  // Expat calls these with the user data set in Read, which is this reader.
  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL OnEnd(void* data, const XML_Char* name);
  void Start(std::string_view name, const XML_Char** attributes);
  void End(std::string_view name);
  void StartCase(const XML_Char** attributes);
  std::optional<std::int64_t> TimeOf(const XML_Char** attributes);
  void Add(const std::string& file, std::int64_t time);
  void Stop(std::string problem);

  const std::string& path_;
  const std::string& baseDirectory_;
  FileTimes& times_;
  XML_Parser parser_ = nullptr;
  std::string problem_;
  // Counts open elements, so only the first start (depth 0) is the root.
  int depth_ = 0;
  std::vector<Suite> suites_;
};

bool TimingsReader::Read(const std::string& text, std::string& problem) {
  parser_ = XML_ParserCreate(nullptr);
  if (!parser_) {
    problem = "Cannot read timings file: " + path_;
    return false;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, OnStart, OnEnd);
  // The whole text goes to the parser in one final call.
  const XML_Status status =
      XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE);
  // Stopping the parser makes XML_Parse report an error, so a problem the reader set itself takes
  // precedence over expat's message.
  if (problem_.empty() && status != XML_STATUS_OK) {
    problem_ = "Timings file " + path_ + " is not well-formed XML: line " +
               std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
               XML_ErrorString(XML_GetErrorCode(parser_));
  }
  XML_ParserFree(parser_);
  problem = problem_;
  return problem_.empty();
}

void XMLCALL TimingsReader::OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<TimingsReader*>(data)->Start(name, attributes);
}

void XMLCALL TimingsReader::OnEnd(void* data, const XML_Char* name) {
  static_cast<TimingsReader*>(data)->End(name);
}

void TimingsReader::Stop(std::string problem) {
  // Only the first problem is kept; the handler that called Stop still finishes its own work.
  if (!problem_.empty()) return;
  problem_ = std::move(problem);
  XML_StopParser(parser_, XML_FALSE);
}

void TimingsReader::Start(std::string_view name, const XML_Char** attributes) {
  // A wrong root stops the parse, but this element is still handled below.
  if (depth_++ == 0 && name != "testsuites" && name != "testsuite")
    Stop("Timings file " + path_ + " is no JUnit file: its root element is <" + std::string(name) +
         ">");
  if (name == "testsuite") {
    const char* file = AttributeOf(attributes, "file");
    // A suite without a file is pushed too, so its cases know they have none to count towards.
    suites_.push_back({file ? file : "", TimeOf(attributes)});
  } else if (name == "testcase") {
    StartCase(attributes);
  }
}

void TimingsReader::End(std::string_view name) {
  --depth_;
  if (name != "testsuite" || suites_.empty()) return;
  const Suite suite = suites_.back();
  suites_.pop_back();
  // A suite's own time wins over its cases. A suite for "a.vor" with no time and cases of 1.5 s
  // and 2.0 s adds 3500 ms. A nested suite's time is not added to its parent.
  if (!suite.file.empty()) Add(suite.file, suite.time.value_or(suite.caseTimes));
}

// A case counts towards its suite's file, or, in a suite that names none, towards its own.
void TimingsReader::StartCase(const XML_Char** attributes) {
  const std::optional<std::int64_t> time = TimeOf(attributes);
  if (!time) return;
  // Case times are summed even when the suite has its own time; the sum is then unused.
  if (!suites_.empty() && !suites_.back().file.empty()) {
    suites_.back().caseTimes += *time;
  } else if (const char* file = AttributeOf(attributes, "file")) {
    Add(file, *time);
  }
}

std::optional<std::int64_t> TimingsReader::TimeOf(const XML_Char** attributes) {
  const char* time = AttributeOf(attributes, "time");
  if (!time) return std::nullopt;
  const std::optional<std::int64_t> milliseconds = Milliseconds(time);
  // A missing time only yields nullopt, but an unreadable one stops the whole read.
  if (!milliseconds) {
    Stop("Timings file " + path_ + " holds a time that is no number of seconds on line " +
         std::to_string(XML_GetCurrentLineNumber(parser_)) + ": \"" + time + "\"");
  }
  return milliseconds;
}

void TimingsReader::Add(const std::string& file, std::int64_t time) {
  if (file.empty()) return;
  // The sum means a file that appears in several suites gets their times added together.
  times_[MakeAbsolutePath(baseDirectory_, file)] += time;
}

}  // namespace

bool ReadTimingsFile(const std::string& path, const std::string& baseDirectory, FileTimes& times,
                     std::string& problem) {
  std::string text;
  if (!ReadToEnd(path, &text)) {
    problem = "Cannot read timings file: " + path;
    return false;
  }
  // Entries added before a problem was found stay in `times`.
  return TimingsReader(path, baseDirectory, times).Read(text, problem);
}

}  // namespace vorantis
