// Handlers for the statements that concern tests: option statements, assertions and
// test procedure keywords.

#include <algorithm>

#include "platform/text.h"
#include "sources/file_scan.h"

namespace vorantis::scanning {

// Each THREAD and SUBSYSTEM field doubles the variants; a few dozen would exhaust
// memory, so a statement that would pass this many is not applied further.
constexpr std::size_t kMaximumVariants = 64;

namespace {

// Names and option fields are compared by their ASCII letters only.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

// statement -> VorantisOptions [blanks] "(" text up to ")" or the line end
const char* FileScan::HandleOptions(const Keyword& keyword, const char* p) {
  p = SkipBlanks(p + keyword.Text.size());
  if (p >= end_ || *p != '(') return p;
  const char* start = ++p;
  while (p < end_ && *p != ')' && !IsLineEnd(*p)) ++p;
  if (!isTestFile_) {
    Warn("VorantisOptions() in includefiles are ignored.");
    return p;
  }
  std::string text =
      DecodeUtf8OrLatin1(std::string_view(start, static_cast<std::size_t>(p - start)));
  std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
  std::size_t fieldStart = 0;
  for (std::size_t comma; (comma = text.find(',', fieldStart)) != std::string::npos;
       fieldStart = comma + 1) {
    ApplyOptionField(std::string_view(text).substr(fieldStart, comma - fieldStart));
  }
  ApplyOptionField(std::string_view(text).substr(fieldStart));
  return p;
}

void FileScan::ApplyOptionField(std::string_view field) {
  std::string upper = Upper(field);
  std::string addition;
  if (upper == "NOUNICODE") {
    std::erase_if(variants_,
                  [](const std::string& v) { return v.find("/UNICODE") != std::string::npos; });
    return;
  } else if (upper == "THREAD") {
    addition = " /THREAD";
  } else if (upper.starts_with("SUBSYSTEM[") && upper.ends_with("]")) {
    addition = " /SUBSYSTEM " + std::string(field.substr(10, field.size() - 11));
  } else {
    return;
  }
  if (variants_.size() * 2 > kMaximumVariants) {
    Warn("Too many compiler variants in VorantisOptions() (ignoring the rest).");
    return;
  }
  const std::vector<std::string> copy = variants_;
  for (const std::string& variant : copy) variants_.push_back(variant + addition);
}

namespace {

struct ArgumentScan {
  const char* stop = nullptr;        // the byte where the examination stopped
  bool closed = false;               // it stopped on ")" or ","
  const char* firstComma = nullptr;  // AssertString: the comma ending the first argument
};

// arguments -> "(" { constant | "(" arguments ")" | byte } ( ")" | "," ) on one line;
// with `splitOnce`, the first "," at depth 1 ends the first of two arguments.
ArgumentScan ExamineArguments(const char* p, const char* end, bool splitOnce) {
  ArgumentScan scan;
  int depth = 1;
  for (; p < end; ++p) {
    char c = *p;
    if (c == '"' || c == '\'') {
      const char* close = p + 1;
      while (close < end && *close != c && !IsLineEnd(*close)) ++close;
      if (close >= end || *close != c) {
        p = close;
        break;
      }
      p = close;
    } else if (c == ';' || IsLineEnd(c)) {
      break;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      scan.closed = true;
      break;
    } else if (c == ',' && depth == 1) {
      if (!splitOnce || scan.firstComma) {
        scan.closed = true;
        break;
      }
      scan.firstComma = p;
    }
  }
  scan.stop = p;
  return scan;
}

std::string StatementText(const char* begin, const char* end) {
  return DecodeUtf8OrLatin1(
      TrimSpaces(std::string_view(begin, static_cast<std::size_t>(end - begin))));
}

}  // namespace

// statement -> Assert [blanks] "(" expression ( "," | ")" )
// statement -> AssertString [blanks] "(" first "," second ( "," | ")" )
const char* FileScan::HandleAssert(const Keyword& keyword, const char* p) {
  p = SkipBlanks(p + keyword.Text.size());
  if (p >= end_ || *p != '(') return p;
  const char* start = p + 1;
  bool stringForm = keyword.Kind == Construct::AssertString;
  ArgumentScan scan = ExamineArguments(start, end_, stringForm);
  if (!scan.closed || (stringForm && !scan.firstComma)) {
    Warn(stringForm ? "Malformed AssertString() statement found."
                    : "Malformed Assert() statement found.");
    return scan.stop;
  }
  std::string statement = stringForm ? StatementText(start, scan.firstComma) + " = " +
                                           StatementText(scan.firstComma + 1, scan.stop)
                                     : StatementText(start, scan.stop);
  context_.Assertions.push_back({file_, line_, std::move(statement)});
  return scan.stop;
}

// statement -> ProcedureUnit... [blanks] [ "." [blanks] type [blanks] ] name
const char* FileScan::HandleTestProcedure(const Keyword& keyword, const char* p) {
  p = SkipBlanks(p + keyword.Text.size());
  if (p < end_ && *p == '.') {
    p = SkipBlanks(p + 1);
    while (p < end_ && IsIdentifier(*p)) ++p;
    p = SkipBlanks(p);
  }
  const char* nameStart = p;
  while (p < end_ && IsIdentifier(*p)) ++p;
  std::string_view name(nameStart, static_cast<std::size_t>(p - nameStart));
  if (name.empty()) {
    Warn("Found " + std::string(keyword.Text) + " keyword without a Procedure name.");
    return p;
  }
  if (!context_.TestNames.insert(Upper(name)).second) return p;
  context_.Entries->WriteTestEntry(keyword.EntryKind, name);
  if (keyword.EntryKind == kTestEntryKind) ++testCount_;
  return p;
}

}  // namespace vorantis::scanning
