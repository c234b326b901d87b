#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "sources/scan_callouts.h"

namespace vorantis {

/// One assertion statement found in a source.
struct AssertionRecord {
  std::string File;       ///< the path as handed to ScanSourceFile
  int Line = 0;           ///< counted from 1
  std::string Statement;  ///< the text reported when the assertion fails
};

/// The state of one test file's scan, shared by the test file and all its includes.
struct ScanContext {
  std::string TestFile;                         ///< as held in InputFiles
  std::string IncludeDirectory;                 ///< include names resolve against it
  std::vector<std::string> ScannedFiles;        ///< every file read, in reading order
  std::unordered_set<std::string> TestNames;    ///< upper-case names of all test entries
  std::vector<AssertionRecord> Assertions;      ///< in the order of discovery
  std::unordered_set<std::string> ScannedKeys;  ///< ScannedFiles normalised, for XIncludeFile
  std::vector<FileIdentity> IncludeChain;       ///< files being scanned, outermost first
  int IncludesOpened = 0;                       ///< includes opened for this test file
  bool IncludeDepthReached = false;             ///< the chain bound was met and reported
  bool IncludeCountReached = false;             ///< the count bound was met and reported
  TestEntryWriter* Entries = nullptr;
  ParserProblemReporter* Problems = nullptr;

  /// Empties the context for `testFile`; the include directory becomes its directory.
  void Reset(const std::string& testFile, TestEntryWriter& entries,
             ParserProblemReporter& problems);
  /// The directory part of TestFile, with its trailing "/"; "" when it has none.
  std::string TestFileDirectory() const;
};

/// The longest chain of files a scan follows, the test file included: the compiler refuses
/// a deeper one below its main source.
inline constexpr std::size_t kMaxIncludeChain = 64;
/// The most includes opened for one test file. Include statements that repeat a file can
/// multiply the files to read (ten per file over seven levels are ten million).
inline constexpr int kMaxIncludesOpened = 10000;

/// Scans `file` and, recursively, the files it includes in one pass over the bytes:
/// writes a test entry for each new test procedure, appends assertion records and, in
/// the test file (`isTestFile`), applies option statements to `variants`. Returns the
/// number of "ProcedureUnit" entries written. An unreadable test file (or one too big
/// to buffer) is reported as a parser error and gives -1; an include gives a warning
/// and 0. Includes beyond kMaxIncludeChain or kMaxIncludesOpened are skipped, with one
/// warning for each bound. Problems are reported through the context and never stop the
/// scan; no file stays open while its includes are scanned.
int ScanSourceFile(ScanContext& context, const std::string& file,
                   std::vector<std::string>& variants, bool isTestFile);

}  // namespace vorantis
