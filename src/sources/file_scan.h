#pragma once

// The scan of one file, shared by the main loop and the statement handlers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sources/keywords.h"
#include "sources/scanner.h"

namespace vorantis::scanning {

enum ByteClass : std::uint8_t {
  kIdentifier = 1,    // A-Z a-z 0-9 _
  kKeywordStart = 2,  // first letter of some keyword, either case
  kQuote = 4,         // " '
  kComment = 8,       // ;
};

constexpr std::array<std::uint8_t, 256> MakeByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    if (IsIdentifierByte(byte)) classes[c] |= kIdentifier;
    if (BeginsKeyword(byte)) classes[c] |= kKeywordStart;
  }
  classes['"'] = classes['\''] = kQuote;
  classes[';'] = kComment;
  return classes;
}

inline constexpr std::array<std::uint8_t, 256> kByteClasses = MakeByteClasses();

inline bool IsIdentifier(char c) {
  return kByteClasses[static_cast<unsigned char>(c)] & kIdentifier;
}
inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

/// One call of ScanSourceFile: the buffer of one file and its cursor state.
class FileScan {
 public:
  FileScan(ScanContext& context, const std::string& file, std::vector<std::string>& variants,
           bool isTestFile)
      : context_(context), file_(file), variants_(variants), isTestFile_(isTestFile) {}

  /// Runs the main loop over the next piece of the file, [begin, end), which ends with
  /// a line end or at the end of the file and has a blank before it and a byte after it.
  void Run(const char* begin, const char* end);
  /// The test procedures of kind "#Vorantis_Test" found so far, includes counted.
  int TestCount() const { return testCount_; }

 private:
  const Keyword* MatchKeyword(const char* p, const char* wordEnd) const;
  const char* Handle(const Keyword& keyword, const char* p);
  const char* SkipBlanks(const char* p) const;
  const char* SkipToLineEnd(const char* p) const;
  const char* SkipConstant(const char* p) const;
  void CountLinesUpTo(const char* p);
  void Warn(std::string_view message);

  // Statement handlers (test_statements.cpp, include_statements.cpp). Each gets the
  // cursor on the keyword and returns the byte on which it stopped.
  const char* HandleOptions(const Keyword& keyword, const char* p);
  const char* HandleAssert(const Keyword& keyword, const char* p);
  const char* HandleTestProcedure(const Keyword& keyword, const char* p);
  const char* HandleInclude(const Keyword& keyword, const char* p);
  void ApplyOptionField(std::string_view field);
  void IncludeFile(const Keyword& keyword, const std::string& name);
  bool WithinIncludeBounds();

  ScanContext& context_;
  const std::string& file_;
  std::vector<std::string>& variants_;
  bool isTestFile_;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  const char* counted_ = nullptr;  // line_ is the line of this byte
  int line_ = 1;
  int testCount_ = 0;
};

}  // namespace vorantis::scanning
