#pragma once
// The dialog descriptions of the program's three windows, and the gadget numbers their code
// addresses them by.

#include "description.h"

namespace vorantis {

/// Compiler, sources directory and pattern fields, four options, Start and Quit.
const Description& StartWindowDescription();
/// The small window shown while a directory is scanned for test files.
const Description& ScanningWindowDescription();
/// The run log with its progress bars, Abort, and the report buttons.
const Description& ProgressWindowDescription();

namespace start_window {
constexpr int kWindow = 1;
constexpr int kCompilerField = 1;
constexpr int kSourcesField = 2;
constexpr int kPatternField = 3;
constexpr int kCompilerButton = 4;
constexpr int kSourcesButton = 5;
constexpr int kWholeDirectory = 6;
constexpr int kRecursive = 7;
constexpr int kIgnoreErrors = 8;
constexpr int kHideWarnings = 9;
constexpr int kStart = 10;
constexpr int kQuit = 11;
}  // namespace start_window

namespace scanning_window {
constexpr int kDirectoryText = 12;
constexpr int kAbort = 13;
}  // namespace scanning_window

namespace progress_window {
constexpr int kWindow = 2;
constexpr int kLog = 14;
constexpr int kFileLabel = 15;
constexpr int kStatusLabel = 16;
constexpr int kFileBar = 17;
constexpr int kCompileBar = 18;
constexpr int kTestBar = 19;
constexpr int kAbort = 20;
constexpr int kViewReport = 21;
constexpr int kSaveReport = 22;
constexpr char kFileProgress[] = "FILEPROGRESS";
}  // namespace progress_window

}  // namespace vorantis
