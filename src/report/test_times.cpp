#include "report/test_times.h"

#include <algorithm>

#include "sources/path_helpers.h"

namespace vorantis {

void TestTimes::OnEvent(const RunEvent& event) {
  std::visit([this](const auto& e) { Take(e); }, event);
}

void TestTimes::Take(const RunStarted&) {
  times_.clear();
  running_.reset();
}

void TestTimes::Take(const FileStarted& e) {
  file_ = e.path;
  running_.reset();
}

void TestTimes::Take(const VariantStarted& e) {
  variant_ = e.label;
  running_.reset();
}

void TestTimes::Take(const TestStarted& e) { running_.emplace(e.name, clock_.Monotonic()); }

// A failure outside a test (a before or after procedure) ends none.
void TestTimes::EndTest() {
  if (!running_) return;
  const auto time =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Monotonic() - running_->second);
  times_.push_back({file_, variant_, running_->first, time.count()});
  running_.reset();
}

std::vector<TestTime> Slowest(const std::vector<TestTime>& times, int count) {
  std::vector<TestTime> slowest = times;
  std::stable_sort(slowest.begin(), slowest.end(), [](const TestTime& a, const TestTime& b) {
    return a.milliseconds > b.milliseconds;
  });
  if (count > 0 && slowest.size() > static_cast<std::size_t>(count)) slowest.resize(count);
  return slowest;
}

std::vector<std::string> TimeLines(const std::vector<TestTime>& times,
                                   std::string_view baseDirectory) {
  std::size_t width = 0;
  for (const TestTime& time : times)
    width = std::max(width, std::to_string(time.milliseconds).size());
  std::vector<std::string> lines;
  for (const TestTime& time : times) {
    const std::string milliseconds = std::to_string(time.milliseconds);
    lines.push_back("  " + std::string(width - milliseconds.size(), ' ') + milliseconds + " ms  " +
                    time.name + "() in " + MakeRelativePath(baseDirectory, time.file) + " [" +
                    time.variant + "]");
  }
  return lines;
}

}  // namespace vorantis
