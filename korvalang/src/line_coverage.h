#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "program.h"

namespace kl {

/// Lists the lines of every file of a checked program that hold code to run, and stores them in
/// it (Program::executableLines), with each file's path made absolute.
void MarkExecutableLines(Program& program);

/// Keeps the executable lines of procedure body `body` (WrittenBodies::lines), for a body that is
/// freed before MarkExecutableLines runs.
void NoteExecutableLines(Program& program, Block& body);

/// How often each executable line of a program ran, kept for a run started with the
/// environment variable KORVALANG_COVERAGE naming a file, and written there when it ends.
class LineCounts {
 public:
  /// Null when the variable is unset or empty: the program then runs as compiled. Otherwise
  /// a probe statement is put before each statement that starts a line, and a SIGTERM writes
  /// the counts before it ends the process. The counts live as long as the process.
  static LineCounts* Start(Program& program);
  /// Whether this run counts lines (KORVALANG_COVERAGE names a file).
  static bool Wanted();

  /// The probes' counters are read by another thread on SIGTERM: relaxed atomics, which cost
  /// what a plain increment costs.
  void Count(int counter) {
    std::atomic<uint64_t>& c = counters_[counter];
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  /// Writes the file through a temporary name in its directory and a rename, so that a reader
  /// never sees half of it; a failure is told on standard error and changes nothing else.
  /// From any thread, as often as the program ends.
  void Write();

 private:
  LineCounts(const Program& program, std::string path);
  void Instrument(Program& program);
  void WriteLocked();
  void WriteFile();
  std::string Text() const;
  void WaitForTerm();
  void OnTerm();

  std::string path_;
  // A copy: a SIGTERM may come after the program is gone, just before the process ends.
  std::vector<ExecutableLines> files_;
  std::vector<size_t> firstCounter_;  // per file
  std::unique_ptr<std::atomic<uint64_t>[]> counters_;
  std::mutex writing_;
};

}  // namespace kl
