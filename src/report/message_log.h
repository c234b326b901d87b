#pragma once

#include <string>
#include <string_view>

#include "driver/run_settings.h"
#include "report/message_sink.h"

/// The progress lines of a run, written to one sink in the console or window layout,
/// with the Verbose setting honoured on the console.
class MessageLog {
 public:
  MessageLog(const RunSettings& settings, MessageSink& sink) : settings_(settings), sink_(sink) {}

  /// The run header. The window gets the compiler line, the file bar maximum, the file
  /// progress folded away for a single file, and is then shown.
  void LogRunStart(std::string_view compilerVersion, int fileCount);
  /// The start of input file `index` (from 0) of `count`.
  void LogFileStart(const std::string& path, int index, int count);
  /// The start of compiler variant `index` (from 0) of `count`.
  void LogVariantStart(std::string_view variantLabel, int index, int count);
  /// Test `number` (from 1) of `expected`, in variant `variantIndex` of `variantCount`.
  void LogTestStart(std::string_view testName, int number, int expected, int variantIndex,
                    int variantCount);
  /// The notice that a test program starts again for the remaining tests.
  void LogRestart();

  /// True when lines go to the progress window.
  bool IsWindow() const { return sink_.IsWindow(); }
  /// True for the console with Verbose on (ignored in the window).
  bool VerboseConsole() const { return !sink_.IsWindow() && settings_.Verbose; }
  /// Writes one line as it is.
  void Line(std::string_view text, LogColour colour = LogColour::LogNormal);
  /// Lets the window handle pending events; nothing on the console.
  void PumpEvents() { sink_.PumpEvents(); }
  /// `path` as shown to the user: relative to BaseDirectory where that is short.
  std::string ShownPath(std::string_view path) const;
  const RunSettings& Settings() const { return settings_; }

 private:
  const RunSettings& settings_;
  MessageSink& sink_;
};
