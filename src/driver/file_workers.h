#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/file_runner.h"

namespace vorantis {

/// One event as a worker raised it, with the time it was raised on both clocks.
struct RecordedEvent {
  RunEvent Event;
  std::chrono::steady_clock::time_point Monotonic;
  std::int64_t WallSeconds = 0;  ///< seconds since the epoch
};

/// What a file has raised since it was last asked, and, once it is done, what it came to.
struct FileProgress {
  bool Taken = false;  ///< a worker has taken the file up
  std::vector<RecordedEvent> Events;
  bool Done = false;
  FileOutcome Outcome;  ///< once Done
};

/// Runs the input files on as many threads at once as it is given controls, each with a
/// FileRunner, compilers and a directory for its temporary names of its own (inside the run's
/// `directory`), taking the files in input order. A worker's events are held for the reader,
/// which asks for the files in input order (Take) and passes their events on as they come: the
/// outputs see one run, as a single worker would have made it. Without IgnoreErrors, once a
/// file has failed, the files after it are not taken up, and those that run are stopped like a
/// cancelled run (their workers' controls are cancelled): their events will not be asked for.
/// Stop() stops every file like a cancel; a cancel of the whole run or a termination signal
/// reaches every worker through its control. Everything is stopped and every worker joined
/// when the object goes.
class FileWorkers {
 public:
  /// `settings`, `files` (see FileRunner) and the controls, one per worker and each a part of
  /// the run's, must outlive the object; `ready` (see FileRunner) goes to the first worker, and
  /// must watch the first control.
  FileWorkers(const RunSettings& settings, std::vector<RunControl*> controls,
              const std::vector<FileSelection>& files, const std::string& directory,
              const CompilerMaker& makeCompiler, std::unique_ptr<CompilerControl> ready);
  ~FileWorkers();
  FileWorkers(const FileWorkers&) = delete;
  FileWorkers& operator=(const FileWorkers&) = delete;

  /// Waits up to `wait` until file `index` has raised something or is done, and hands over
  /// what it has raised since the last call (nothing when the wait passed in vain).
  FileProgress Take(int index, std::chrono::milliseconds wait);
  /// Stops every file that runs and leaves the rest untouched.
  void Stop();

 private:
  class Recorder;
  void Work(int worker, const RunSettings& settings, const std::vector<FileSelection>& files,
            const std::string& directory, const CompilerMaker& makeCompiler,
            std::unique_ptr<CompilerControl> ready);
  bool NextFile(int worker, int& index);
  void Record(int index, const RunEvent& event);
  void Finish(int index, FileOutcome outcome);
  bool Stopped(int index) const;

  const bool ignoreErrors_;
  std::vector<RunControl*> controls_;  ///< by worker
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FileProgress> files_;  ///< by input index; Events not yet taken
  std::vector<int> working_;         ///< by worker: the file it works on, -1 for none
  int next_ = 0;                     ///< the next file to take up
  std::atomic<bool> stopped_{false};
  std::atomic<int> lastNeeded_;  ///< no file after this one is needed: one failed here
  std::vector<std::thread> threads_;
};

}  // namespace vorantis
