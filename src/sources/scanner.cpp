#include "sources/scanner.h"

#include <limits>
#include <memory>

#include "platform/files.h"
#include "sources/file_scan.h"
#include "sources/plain_bytes.h"

namespace scanning {

constexpr Keyword kKeywords[] = {
    {"IncludePath", Construct::IncludePath, ""},
    {"IncludeFile", Construct::IncludeFile, ""},
    {"XIncludeFile", Construct::XIncludeFile, ""},
    {"VorantisOptions", Construct::Options, ""},
    {"Assert", Construct::Assert, ""},
    {"AssertString", Construct::AssertString, ""},
    {"ProcedureUnit", Construct::TestProcedure, "#Vorantis_Test"},
    {"ProcedureUnitStartup", Construct::TestProcedure, "#Vorantis_Startup"},
    {"ProcedureUnitShutdown", Construct::TestProcedure, "#Vorantis_Shutdown"},
    {"ProcedureUnitBefore", Construct::TestProcedure, "#Vorantis_Before"},
    {"ProcedureUnitAfter", Construct::TestProcedure, "#Vorantis_After"},
};

int FileScan::Run() {
  const char* p = begin_;
  // True when the in-word flag is false at p whatever byte precedes it: at the start
  // and after every construct, comment or constant.
  bool flagReset = true;
  while (p < end_) {
    if (!flagReset) {
      p = SkipPlainBytes(p, end_);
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
      p = Handle(*keyword, p);
      if (p < end_ && *p == ';') p = SkipToLineEnd(p);
    } else {
      flagReset = false;
    }
    p = CountLineEnd(p) + 1;
  }
  return testCount_;
}

const char* FileScan::CountLineEnd(const char* p) {
  if (p >= end_ || !IsLineEnd(*p)) return p;
  ++line_;
  if (*p == '\r' && p + 1 < end_ && p[1] == '\n') ++p;
  return p;
}

// keyword -> letters of the table, any case, followed by a non-identifier byte.
const Keyword* FileScan::MatchKeyword(const char* p, const char* wordEnd) const {
  std::size_t length = static_cast<std::size_t>(wordEnd - p);
  for (const Keyword& keyword : kKeywords) {
    if (keyword.Text.size() != length) continue;
    std::size_t i = 0;
    while (i < length && (p[i] | 0x20) == (keyword.Text[i] | 0x20)) ++i;
    if (i == length) return &keyword;
  }
  return nullptr;
}

const char* FileScan::Handle(const Keyword& keyword, const char* p) {
  switch (keyword.Kind) {
    case Construct::IncludePath:
    case Construct::IncludeFile:
    case Construct::XIncludeFile:
      return HandleInclude(keyword, p);
    case Construct::Options:
      return HandleOptions(keyword, p);
    case Construct::Assert:
    case Construct::AssertString:
      return HandleAssert(keyword, p);
    case Construct::TestProcedure:
      return HandleTestProcedure(keyword, p);
  }
  return p;
}

const char* FileScan::SkipBlanks(const char* p) const {
  while (p < end_ && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

const char* FileScan::SkipToLineEnd(const char* p) const { return FindLineEndOr(p, end_, '\n'); }

// An unterminated constant ends at the line end.
const char* FileScan::SkipConstant(const char* p) const {
  return FindLineEndOr(p + 1, end_, *p);
}

void FileScan::Warn(std::string_view message) {
  context_.Problems->RecordParserWarning(message, context_.TestFile, file_, line_);
}

}  // namespace scanning

namespace {

enum class LoadResult { Loaded, CannotRead, NoMemory };

// The file's bytes after any byte-order mark, with a blank before and a line end
// after them as sentinels for the hot loop.
struct SourceBuffer {
  std::unique_ptr<FileBuffer> storage;
  const char* begin = nullptr;
  const char* end = nullptr;
  bool utf8Mark = false;

  void SkipByteOrderMark();
};

void SourceBuffer::SkipByteOrderMark() {
  std::string_view start(begin, static_cast<std::size_t>(end - begin));
  std::size_t skip = 0;
  if (start.starts_with("\xEF\xBB\xBF")) {
    skip = 3;
    utf8Mark = true;
  } else if (start.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
             start.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    skip = 4;
  } else if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
    skip = 2;
  }
  begin += skip;
}

LoadResult LoadSource(const std::string& file, SourceBuffer* buffer) {
  ReadOnlyFile source;
  if (!source.Open(file)) return LoadResult::CannotRead;
  std::uint64_t size = source.Size();
  if (size > std::numeric_limits<std::size_t>::max() - 2) return LoadResult::NoMemory;
  buffer->storage = std::make_unique<FileBuffer>(static_cast<std::size_t>(size) + 2);
  if (!buffer->storage->Data()) return LoadResult::NoMemory;
  char* data = buffer->storage->Data() + 1;
  if (!source.Read(data, static_cast<std::size_t>(size))) return LoadResult::CannotRead;
  data[-1] = ' ';
  data[size] = '\n';
  buffer->begin = data;
  buffer->end = data + size;
  buffer->SkipByteOrderMark();
  return LoadResult::Loaded;
}

void ReportLoadFailure(ScanContext& context, const std::string& file, bool isTestFile,
                       LoadResult result) {
  bool unreadable = result == LoadResult::CannotRead;
  if (isTestFile) {
    context.Problems->RecordParserError(
        unreadable ? "Cannot read sourcefile." : "Not enough memory to parse file.",
        context.TestFile, context.TestFile, -1);
  } else {
    context.Problems->RecordParserWarning(
        unreadable ? "Cannot read includefile (skipping)"
                   : "Not enough memory to parse includefile (skipping)",
        context.TestFile, file, -1);
  }
}

}  // namespace

void ScanContext::Reset(const std::string& testFile, TestEntryWriter& entries,
                        ParserProblemReporter& problems) {
  TestFile = testFile;
  std::size_t cut = testFile.rfind('/');
  IncludeDirectory = cut == std::string::npos ? "" : testFile.substr(0, cut + 1);
  ScannedFiles.clear();
  TestNames.clear();
  Assertions.clear();
  IncludeChain.clear();
  Entries = &entries;
  Problems = &problems;
}

int ScanSourceFile(ScanContext& context, const std::string& file,
                   std::vector<std::string>& variants, bool isTestFile) {
  SourceBuffer buffer;
  LoadResult result = LoadSource(file, &buffer);
  if (result != LoadResult::Loaded) {
    ReportLoadFailure(context, file, isTestFile, result);
    return isTestFile ? -1 : 0;
  }
  context.ScannedFiles.push_back(file);
  context.IncludeChain.push_back(file);
  scanning::FileScan scan(context, file, variants, isTestFile, buffer.begin, buffer.end,
                          buffer.utf8Mark);
  int count = scan.Run();
  context.IncludeChain.pop_back();
  return count;
}
