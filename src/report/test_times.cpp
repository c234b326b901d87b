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

// The events of a test's first run come only after its runs again, which its time leaves out.
void TestTimes::Take(const TestFlaky& e) { EndTest(e.firstRunMilliseconds); }

// Its first failure, which ended its time, was passed on only after the runs again.
void TestTimes::Take(const TestRerunsFailed& e) {
  const auto ended = std::ranges::find(times_.rbegin(), times_.rend(), e.name, &TestTime::name);
  if (ended != times_.rend()) ended->milliseconds = e.firstRunMilliseconds;
}

// A failure outside a test (a before or after procedure) ends none.
void TestTimes::EndTest() {
  if (!running_) return;
  const auto time =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Monotonic() - running_->second);
  EndTest(time.count());
}

void TestTimes::EndTest(std::int64_t milliseconds) {
  if (!running_) return;
  times_.push_back({file_, variant_, running_->first, milliseconds});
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
