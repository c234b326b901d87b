#pragma once

#include <string>

namespace vorantis {

/// What the records of a run keep for the statistics and the HTML report. Created by the
/// entry point for each run and lent by reference to its report; emptied at its start. Fragments
/// are HTML with every text from sources and test programs escaped; the file lists are plain text,
/// one shown path per line, separated by CR LF.
struct ReportState {
  std::string CurrentFile;         ///< the input file being processed, as shown
  bool CurrentFileFailed = false;  ///< it has a failure section, or was skipped
  bool CurrentFileWarned = false;  ///< it has a warning section
  int FailedFileCount = 0;
  int WarnedFileCount = 0;
  int WarningCount = 0;  ///< all parser warnings, also hidden ones
  int SkippedFileCount = 0;
  int CorrectFileCount = 0;
  std::string FailedFileLinks;
  std::string FailureSections;
  std::string WarnedFileLinks;
  std::string WarningSections;
  std::string SkippedFiles;
  std::string CorrectFiles;
  std::string DebugOutput;   ///< UnitDebug() messages, plain text
  std::string SkippedTests;  ///< the tests that skipped themselves, with their reasons, plain text
  std::string FlakyTests;    ///< the tests that passed only when run again, plain text
};

}  // namespace vorantis
