#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "recording_sink.h"
#include "report/message_log.h"
#include "report/records.h"

/// The three ways lines reach the user.
enum class Mode { Console, VerboseConsole, Window };

/// Runs reporting operations against the real console sink (into a string) or the
/// recording window sink, with the base directory /work/.
class ReportFixture {
 public:
  explicit ReportFixture(Mode mode) : mode_(mode) {
    settings.BaseDirectory = "/work/";
    settings.Verbose = mode == Mode::VerboseConsole;
    settings.GuiMode = mode == Mode::Window;
  }

  MessageLog& Log() { return log_; }
  Records& Record() { return records_; }
  MessageSink& Sink() {
    return mode_ == Mode::Window ? static_cast<MessageSink&>(window_) : consoleSink_;
  }

  /// Console: the lines printed. Window: the recorded events.
  std::vector<std::string> Output() const {
    if (mode_ == Mode::Window) return window_.events;
    std::vector<std::string> lines;
    std::istringstream in(console_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  RunSettings settings;
  ReportState state;

 private:
  Mode mode_;
  std::ostringstream console_;
  ConsoleSink consoleSink_{console_};
  RecordingWindowSink window_;
  MessageLog log_{settings,
                  mode_ == Mode::Window ? static_cast<MessageSink&>(window_) : consoleSink_};
  Records records_{state, log_};
};
