#include "sources/scanner.h"

#include "sources/file_scan.h"
#include "sources/path_helpers.h"
#include "sources/plain_bytes.h"
#include "sources/source_reader.h"

namespace vorantis {

namespace scanning {

void FileScan::Run(const char* begin, const char* end) {
  begin_ = begin;
  end_ = end;
  counted_ = begin;
  const char* p = begin_;
  // True when the in-word flag is false at p whatever byte precedes it: at the start
  // and after every construct, comment or constant.
  bool flagReset = true;
  while (p < end_) {
    if (!flagReset) {
      p = SkipToKeywordCandidate(p, end_);
      if (p >= end_) break;
    }
    bool inWord = !flagReset && IsIdentifier(p[-1]);
    flagReset = true;
    unsigned char cls = kByteClasses[static_cast<unsigned char>(*p)];
    if (cls & kComment) {
      p = SkipToLineEnd(p);
    } else if (cls & kQuote) {
      p = SkipConstant(p);
    } else if (!inWord && (cls & kKeywordStart)) {
      const char* wordEnd = p;
      while (IsIdentifier(*wordEnd)) ++wordEnd;
      const Keyword* keyword = MatchKeyword(p, wordEnd);
      if (!keyword) {
        // Inside the word the flag stays set; its bytes need no further look.
        flagReset = false;
        p = wordEnd;
        continue;
      }
      CountLinesUpTo(p);
      p = Handle(*keyword, p);
      if (p < end_ && *p == ';') p = SkipToLineEnd(p);
    } else {
      flagReset = false;
    }
    ++p;
  }
  CountLinesUpTo(end_);
}

// Lines are counted only when a statement needs its line number, and in bulk: the
// count of line ends before a position does not depend on how the bytes were scanned.
void FileScan::CountLinesUpTo(const char* p) {
  line_ += CountLineEnds(counted_, p);
  counted_ = p;
}

constexpr std::uint32_t MakeKeywordLengths() {
  std::uint32_t lengths = 0;
  for (const Keyword& keyword : kKeywords) lengths |= std::uint32_t{1} << keyword.Text.size();
  return lengths;
}

// Bit n is set when some keyword has n letters; most words are rejected by length.
constexpr std::uint32_t kKeywordLengths = MakeKeywordLengths();

// keyword -> letters of the table, any case, followed by a non-identifier byte.
const Keyword* FileScan::MatchKeyword(const char* p, const char* wordEnd) const {
  std::size_t length = static_cast<std::size_t>(wordEnd - p);
  if (length >= 32 || !(kKeywordLengths >> length & 1)) return nullptr;
  for (const Keyword& keyword : kKeywords) {
    if (keyword.Text.size() != length) continue;
    std::size_t i = 0;
    while (i < length && Folded(p[i]) == Folded(keyword.Text[i])) ++i;
    if (i == length) return &keyword;
  }
  return nullptr;
}

const char* FileScan::Handle(const Keyword& keyword, const char* p) {
  switch (keyword.Kind) {
    case Construct::IncludePath:
    case Construct::IncludeFile:
    case Construct::XIncludeFile: return HandleInclude(keyword, p);
    case Construct::Options: return HandleOptions(keyword, p);
    case Construct::Assert:
    case Construct::AssertString:
    case Construct::AssertEqual:
    case Construct::AssertClose: return HandleAssert(keyword, p);
    case Construct::TestProcedure: return HandleTestProcedure(keyword, p);
  }
  return p;
}

const char* FileScan::SkipBlanks(const char* p) const {
  while (p < end_ && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

const char* FileScan::SkipToLineEnd(const char* p) const { return FindLineEndOr(p, end_, '\n'); }

// An unterminated constant ends at the line end.
const char* FileScan::SkipConstant(const char* p) const { return FindLineEndOr(p + 1, end_, *p); }

void FileScan::Warn(std::string_view message) {
  context_.Problems->RecordParserWarning(message, context_.TestFile, file_, line_);
}

}  // namespace scanning

namespace {

void ReportLoadFailure(ScanContext& context, const std::string& file, bool isTestFile,
                       SourceReader::Status status) {
  bool unreadable = status == SourceReader::Status::CannotRead;
  if (isTestFile) {
    context.Problems->RecordParserError(
        unreadable ? "Cannot read sourcefile." : "Not enough memory to parse file.",
        context.TestFile, context.TestFile, -1);
  } else {
    context.Problems->RecordParserWarning(unreadable
                                              ? "Cannot read includefile (skipping)"
                                              : "Not enough memory to parse includefile (skipping)",
                                          context.TestFile, file, -1);
  }
}

}  // namespace

void ScanContext::Reset(const std::string& testFile, TestEntryWriter& entries,
                        ParserProblemReporter& problems) {
  TestFile = testFile;
  IncludeDirectory = TestFileDirectory();
  ScannedFiles.clear();
  ScannedKeys.clear();
  TestNames.clear();
  Assertions.clear();
  IncludeChain.clear();
  IncludesOpened = 0;
  IncludeDepthReached = IncludeCountReached = false;
  Entries = &entries;
  Problems = &problems;
}

std::string ScanContext::TestFileDirectory() const {
  std::size_t cut = TestFile.rfind('/');
  return cut == std::string::npos ? "" : TestFile.substr(0, cut + 1);
}

int ScanSourceFile(ScanContext& context, const std::string& file,
                   std::vector<std::string>& variants, bool isTestFile) {
  SourceReader reader;
  SourceReader::Status status = reader.Open(file);
  if (status != SourceReader::Status::Ok) {
    ReportLoadFailure(context, file, isTestFile, status);
    return isTestFile ? -1 : 0;
  }
  context.ScannedFiles.push_back(file);
  context.ScannedKeys.insert(NormalizePath(file));
  context.IncludeChain.push_back(reader.Identity());
  scanning::FileScan scan(context, file, variants, isTestFile);
  const char* begin;
  const char* end;
  while (reader.Next(&begin, &end)) scan.Run(begin, end);
  context.IncludeChain.pop_back();
  // A failure after the start (a read error, a line too long for memory) ends the scan
  // of this file; what was found before it stays.
  if (reader.Failure() != SourceReader::Status::Ok) {
    ReportLoadFailure(context, file, isTestFile, reader.Failure());
    if (isTestFile) return -1;
  }
  return scan.TestCount();
}

}  // namespace vorantis
