#include "driver/file_workers.h"

#include <ctime>
#include <limits>

#include "platform/private_directory.h"

namespace vorantis {

namespace {

// A worker's own directory inside the run's: this, the process id, "_" and six characters.
constexpr const char* kWorkerDirectoryPrefix = "Vorantis_Worker";

}  // namespace

// A worker's listener: keeps the events of its current file.
class FileWorkers::Recorder : public RunListener {
 public:
  explicit Recorder(FileWorkers& workers) : workers_(workers) {}
  void Begin(int index) { index_ = index; }
  void OnEvent(const RunEvent& event) override { workers_.Record(index_, event); }

 private:
  FileWorkers& workers_;
  int index_ = 0;
};

FileWorkers::FileWorkers(const RunSettings& settings, std::vector<RunControl*> controls,
                         const std::vector<FileSelection>& files, const std::string& directory,
                         const CompilerMaker& makeCompiler, std::unique_ptr<CompilerControl> ready)
    : ignoreErrors_(settings.IgnoreErrors),
      controls_(std::move(controls)),
      files_(files.size()),
      working_(controls_.size(), -1),
      lastNeeded_(std::numeric_limits<int>::max()) {
  for (std::size_t w = 0; w < controls_.size(); ++w)
    threads_.emplace_back(&FileWorkers::Work, this, static_cast<int>(w), std::cref(settings),
                          std::cref(files), std::cref(directory), std::cref(makeCompiler),
                          w == 0 ? std::move(ready) : nullptr);
}

FileWorkers::~FileWorkers() {
  Stop();
  for (std::thread& thread : threads_) thread.join();
}

void FileWorkers::Stop() {
  stopped_ = true;
  for (RunControl* control : controls_) control->RequestCancel();
  changed_.notify_all();
}

// The runner (and its compilers) lives and ends on the worker's own thread: a program dies
// with the thread that started it. Each worker takes its temporary names in a directory of its
// own: a compiler replaces its target (deletes it and makes it anew), and in that moment another
// worker would find the name free and take it too. A worker without a directory of its own
// works in the run's directory if it is the first, and not at all otherwise.
void FileWorkers::Work(int worker, const RunSettings& settings,
                       const std::vector<FileSelection>& files, const std::string& directory,
                       const CompilerMaker& makeCompiler, std::unique_ptr<CompilerControl> ready) {
  PrivateDirectory own;
  std::string workDirectory = directory;
  if (own.Create(directory, kWorkerDirectoryPrefix))
    workDirectory = own.Path();
  else if (worker > 0)
    return;
  const RunControl& control = *controls_[worker];
  Recorder recorder(*this);
  // The worker's directory goes when it ends; the counts stay for the end of the run.
  FileRunner runner(settings, control, workDirectory, files, recorder, makeCompiler,
                    std::move(ready), directory);
  for (int index; NextFile(worker, index);) {
    recorder.Begin(index);
    FileOutcome outcome = runner.Run(index);
    Finish(index, std::move(outcome));
    if (control.Cancelled()) return;  // stopped: every later file is stopped as well
  }
}

bool FileWorkers::NextFile(int worker, int& index) {
  std::lock_guard lock(mutex_);
  working_[worker] = -1;
  if (next_ >= static_cast<int>(files_.size()) || Stopped(next_)) return false;
  index = next_++;
  working_[worker] = index;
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

// A failed file stops the workers on the files after it at once, even one that is waiting for
// its compiler.
void FileWorkers::Finish(int index, FileOutcome outcome) {
  {
    std::lock_guard lock(mutex_);
    if (outcome.Counters.Failures > 0 && !ignoreErrors_ && index < lastNeeded_) {
      lastNeeded_ = index;
      for (std::size_t w = 0; w < controls_.size(); ++w)
        if (working_[w] > index) controls_[w]->RequestCancel();
    }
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
