/*
 * Writes a run's progress to a MessageSink in one of two layouts. On the console, lines appear
 * only with Verbose on, except LogRestart's blank line, and bars and labels are skipped. In the
 * window every line is written, bars and labels are updated, and events are pumped after each
 * step. Callers pass file and variant indexes from 0, and they are shown from 1.
 */
#include "report/message_log.h"

#include "driver/version_banner.h"
#include "sources/path_helpers.h"

static std::string Number(int n) { return std::to_string(n); }

void MessageLog::Line(std::string_view text, LogColour colour) { sink_.AddLogLine(text, colour); }

std::string MessageLog::ShownPath(std::string_view path) const {
  return MakeRelativePath(settings_.BaseDirectory, path);
}

void MessageLog::LogRunStart(std::string_view compilerVersion, int fileCount) {
  // On the console the banner is shown only with Verbose, framed by dashed rules four characters
  // longer than it. The window gets no banner.
  if (!IsWindow()) {
    if (!settings_.Verbose) return;
    const std::string rule(VersionBanner().size() + 4, '-');
    Line(rule);
    Line("  " + std::string(VersionBanner()));
    Line(rule);
    Line("  Using compiler: " + std::string(compilerVersion));
    Line("");
    return;
  }
  Line("Using compiler: " + std::string(compilerVersion));
  Line("");
  // The file bar's maximum is set here, before LogFileStart moves the bar. With a single file the
  // bar and its label are folded away, and only then is the window shown.
  sink_.SetBarMaximum(ProgressBar::File, fileCount);
  sink_.FoldFileProgress(fileCount == 1);
  sink_.ShowWindow();
  sink_.PumpEvents();
}

void MessageLog::LogFileStart(const std::string& path, int index, int count) {
  const std::string n = Number(index + 1), m = Number(count);
  if (!IsWindow()) {
    if (settings_.Verbose) Line("Preparing file " + n + " of " + m + ": " + ShownPath(path));
    return;
  }
  sink_.SetFileLabel("Processing file " + n + " of " + m);
  sink_.SetStatusLabel("Preparing...");
  Line("Preparing file: " + ShownPath(path));
  // A new file sets the test and compilation bars back to zero, and the file bar takes the index
  // from 1: index 2 of 5 fills it to 3.
  sink_.SetBarValue(ProgressBar::File, index + 1);
  sink_.SetBarValue(ProgressBar::Test, 0);
  sink_.SetBarValue(ProgressBar::Compilation, 0);
  sink_.PumpEvents();
}

void MessageLog::LogVariantStart(std::string_view variantLabel, int index, int count) {
  const std::string line = "Compiling with: " + std::string(variantLabel);
  if (!IsWindow()) {
    if (settings_.Verbose) Line(line);
    return;
  }
  Line(line);
  sink_.SetStatusLabel("Compilation " + Number(index + 1) + " of " + Number(count) +
                       ": Compiling...");
  sink_.SetBarValue(ProgressBar::Test, 0);
  sink_.SetBarValue(ProgressBar::Compilation, index + 1);
  sink_.PumpEvents();
}

void MessageLog::LogTestStart(std::string_view testName, int number, int expected, int variantIndex,
                              int variantCount) {
  const std::string t = Number(number), e = Number(expected);
  const std::string line = "  Test " + t + " of " + e + ": " + std::string(testName) + "()";
  if (!IsWindow()) {
    if (settings_.Verbose) Line(line);
    return;
  }
  sink_.SetBarValue(ProgressBar::Test, number);
  Line(line, LogColour::LogTest);
  sink_.SetStatusLabel("Compilation " + Number(variantIndex + 1) + " of " + Number(variantCount) +
                       ": Test " + t + " of " + e);
  sink_.PumpEvents();
}

void MessageLog::LogRestart() {
  Line("");
  if (IsWindow() || settings_.Verbose) Line("Restarting Program for remaining tests.");
  sink_.PumpEvents();
}
