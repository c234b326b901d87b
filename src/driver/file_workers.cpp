#include "driver/file_workers.h"

#include <ctime>
#include <limits>

#include "platform/private_directory.h"

namespace vorantis {

namespace {

// A worker's own directory inside the run's: this, the process id, "_" and six characters.
constexpr const char* kWorkerDirectoryPrefix = "Vorantis_Worker";

}  // namespace

// A worker's listener: keeps the events of its current file, and turns a stop of that file
// into the worker's CancelRequested, which its runner looks at between steps and while it
// waits on a test program.
class FileWorkers::Recorder : public RunListener {
 public:
  Recorder(FileWorkers& workers, RunSettings& settings) : workers_(workers), settings_(settings) {}
  void Begin(int index) { index_ = index; }
  void OnEvent(const RunEvent& event) override {
    workers_.Record(index_, event);
    Poll();
  }
  void Poll() override {
    if (workers_.Stopped(index_)) settings_.CancelRequested = true;
  }

 private:
  FileWorkers& workers_;
  RunSettings& settings_;
  int index_ = 0;
};

FileWorkers::FileWorkers(const RunSettings& settings, const std::vector<FileSelection>& files,
                         int workers, const CompilerMaker& makeCompiler,
                         std::unique_ptr<CompilerControl> ready)
    : ignoreErrors_(settings.IgnoreErrors),
      files_(files.size()),
      lastNeeded_(std::numeric_limits<int>::max()) {
  for (int w = 0; w < workers; ++w)
    threads_.emplace_back(&FileWorkers::Work, this, w, settings, std::cref(files),
                          std::cref(makeCompiler), w == 0 ? std::move(ready) : nullptr);
}

FileWorkers::~FileWorkers() {
  Stop();
  for (std::thread& thread : threads_) thread.join();
}

void FileWorkers::Stop() {
  stopped_ = true;
  changed_.notify_all();
}

// The runner (and its compilers) lives and ends on the worker's own thread: a program dies
// with the thread that started it. Each worker takes its temporary names in a directory of its
// own: a compiler replaces its target (deletes it and makes it anew), and in that moment another
// worker would find the name free and take it too. A worker without a directory of its own
// works in the run's directory if it is the first, and not at all otherwise.
void FileWorkers::Work(int worker, RunSettings settings, const std::vector<FileSelection>& files,
                       const CompilerMaker& makeCompiler, std::unique_ptr<CompilerControl> ready) {
  PrivateDirectory directory;
  if (directory.Create(settings.TemporaryDirectory, kWorkerDirectoryPrefix))
    settings.TemporaryDirectory = directory.Path();
  else if (worker > 0)
    return;
  settings.CancelRequested = false;
  Recorder recorder(*this, settings);
  FileRunner runner(settings, files, recorder, makeCompiler, std::move(ready));
  for (int index; NextFile(index);) {
    recorder.Begin(index);
    FileOutcome outcome = runner.Run(index);
    Finish(index, std::move(outcome));
    if (settings.CancelRequested) return;  // stopped: every later file is stopped as well
  }
}

bool FileWorkers::NextFile(int& index) {
  std::lock_guard lock(mutex_);
  if (next_ >= static_cast<int>(files_.size()) || Stopped(next_)) return false;
  index = next_++;
  files_[index].Taken = true;
  return true;
}

bool FileWorkers::Stopped(int index) const { return stopped_ || index > lastNeeded_; }

void FileWorkers::Record(int index, const RunEvent& event) {
  const auto now = std::chrono::steady_clock::now();
  const auto wall = static_cast<std::int64_t>(std::time(nullptr));
  {
    std::lock_guard lock(mutex_);
    files_[index].Events.push_back({event, now, wall});
  }
  changed_.notify_all();
}

void FileWorkers::Finish(int index, FileOutcome outcome) {
  {
    std::lock_guard lock(mutex_);
    if (outcome.Counters.Failures > 0 && !ignoreErrors_ && index < lastNeeded_) lastNeeded_ = index;
    files_[index].Outcome = std::move(outcome);
    files_[index].Done = true;
  }
  changed_.notify_all();
}

FileProgress FileWorkers::Take(int index, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  FileProgress& file = files_[index];
  changed_.wait_for(lock, wait, [&] { return file.Done || !file.Events.empty(); });
  FileProgress taken;
  taken.Events.swap(file.Events);
  taken.Taken = file.Taken;
  taken.Done = file.Done;
  if (file.Done) taken.Outcome = file.Outcome;
  return taken;
}

}  // namespace vorantis
