#pragma once

#include <string>
#include <vector>

#include "report/progress_surface.h"

namespace vorantis {

/// The progress window as a list of what was done to it: log lines as "N|text", "E|text",
/// "T|text" or "D|text" by colour, and the other window operations by name.
class RecordingSurface : public ProgressSurface {
 public:
  bool OpenProgressWindow() override { return opens; }
  void AddLogLine(std::string_view text, LogColour colour) override {
    events.push_back(std::string(1, Letter(colour)) + "|" + std::string(text));
  }
  void SetFileLabel(std::string_view text) override {
    events.push_back("file label: " + std::string(text));
  }
  void SetStatusLabel(std::string_view text) override {
    events.push_back("status: " + std::string(text));
  }
  void SetBarMaximum(ProgressBar bar, int maximum) override {
    events.push_back(std::string(Name(bar)) + " max " + std::to_string(maximum));
  }
  void SetBarValue(ProgressBar bar, int value) override {
    events.push_back(std::string(Name(bar)) + " = " + std::to_string(value));
  }
  void FoldFileProgress(bool folded) override { events.push_back(folded ? "fold" : "unfold"); }
  void ShowWindow() override { events.push_back("show"); }
  void PumpEvents() override { events.push_back("pump"); }
  bool AbortRequested() const override { return aborted; }
  void ShowMessageBox(std::string_view text) override {
    events.push_back("box: " + std::string(text));
  }
  void FinishWindow(ReportWriter&, bool waitForClose, const std::string&) override {
    events.push_back(waitForClose ? "finish: wait for close" : "finish: close at once");
  }

  bool opens = true;     ///< what OpenProgressWindow answers
  bool aborted = false;  ///< what AbortRequested answers
  std::vector<std::string> events;

 private:
  static char Letter(LogColour colour) {
    switch (colour) {
      case LogColour::LogNormal: return 'N';
      case LogColour::LogError: return 'E';
      case LogColour::LogTest: return 'T';
      case LogColour::LogDebug: return 'D';
    }
    return '?';
  }
  static const char* Name(ProgressBar bar) {
    switch (bar) {
      case ProgressBar::File: return "file bar";
      case ProgressBar::Compilation: return "compilation bar";
      case ProgressBar::Test: return "test bar";
    }
    return "?";
  }
};

/// A report that is never written, for the RunEnded event of tables that do not look at it.
class NoReport : public ReportWriter {
 public:
  bool WriteReport(const std::string&) override { return false; }
};

}  // namespace vorantis
