// Handlers for the statements that concern tests: option statements, assertions and
// test procedure keywords.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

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

// The most arguments an assertion's statement is made of (AssertClose's three).
constexpr std::size_t kMaximumArguments = 3;

struct ArgumentScan {
  const char* stop = nullptr;  // the byte where the examination stopped
  bool closed = false;         // it stopped on ")" or ","
  std::array<const char*, kMaximumArguments - 1> commas{};  // those ending an argument
  std::size_t commaCount = 0;
};

// arguments -> "(" { constant | "(" arguments ")" | byte } ( ")" | "," ) on one line;
// the first `arguments` - 1 commas at depth 1 end an argument, the next one the examination.
ArgumentScan ExamineArguments(const char* p, const char* end, std::size_t arguments) {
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
      if (scan.commaCount + 1 == arguments) {
        scan.closed = true;
        break;
      }
      scan.commas[scan.commaCount++] = p;
    }
  }
  scan.stop = p;
  return scan;
}

std::string StatementText(const char* begin, const char* end) {
  return DecodeUtf8OrLatin1(
      TrimSpaces(std::string_view(begin, static_cast<std::size_t>(end - begin))));
}

// The arguments a statement of `kind` is recorded from (a message may follow them).
std::size_t ArgumentsOf(Construct kind) {
  switch (kind) {
    case Construct::AssertString:
    case Construct::AssertEqual: return 2;
    case Construct::AssertClose: return 3;
    default: return 1;
  }
}

// An operand that is more than a name, a number, a call or a constant is put in parentheses,
// so that the recorded expression means what the assertion checks.
std::string Operand(const std::string& text) {
  int depth = 0;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && !IsIdentifierByte(c) &&
               std::string_view(".$#\\@*").find(c) == std::string_view::npos) {
      return "(" + text + ")";
    }
  }
  return text;
}

// What a failure reports as its expression: Assert's argument, the comparison that
// AssertString and AssertEqual make, the distance that AssertClose bounds.
std::string Statement(Construct kind, const std::vector<std::string>& arguments) {
  switch (kind) {
    case Construct::AssertString:
    case Construct::AssertEqual: return arguments[0] + " = " + arguments[1];
    case Construct::AssertClose:
      return "Abs(" + Operand(arguments[0]) + " - " + Operand(arguments[1]) +
             ") <= " + arguments[2];
    default: return arguments[0];
  }
}

}  // namespace

// statement -> Assert [blanks] "(" expression ( "," | ")" )
// statement -> (AssertString | AssertEqual) [blanks] "(" first "," second ( "," | ")" )
// statement -> AssertClose [blanks] "(" actual "," expected "," tolerance ( "," | ")" )
const char* FileScan::HandleAssert(const Keyword& keyword, const char* p) {
  p = SkipBlanks(p + keyword.Text.size());
  if (p >= end_ || *p != '(') return p;
  const char* start = p + 1;
  const std::size_t count = ArgumentsOf(keyword.Kind);
  ArgumentScan scan = ExamineArguments(start, end_, count);
  if (!scan.closed || scan.commaCount + 1 != count) {
    Warn("Malformed " + std::string(keyword.Text) + "() statement found.");
    return scan.stop;
  }
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < count; ++i) {
    arguments.push_back(StatementText(i == 0 ? start : scan.commas[i - 1] + 1,
                                      i + 1 == count ? scan.stop : scan.commas[i]));
  }
  context_.Assertions.push_back({file_, line_, Statement(keyword.Kind, arguments)});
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
