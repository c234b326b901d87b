/*
 * Splits input files into shares of similar expected run time. Each file's time comes from
 * `times`, or is the median of the recorded times of `files` when it has none. ShareOf then deals
 * every file, longest first, to whichever share is lightest so far, and keeps only those that land
 * in share `index`. Ties are broken by path and share number, never by input position, so every
 * job given the same files computes the same split.
 */
#include "driver/shard.h"

#include <algorithm>
#include <numeric>

namespace vorantis {

namespace {

// The median of the recorded times of `files`; 0 when none is recorded.
std::int64_t MedianTime(const std::vector<std::string>& files, const FileTimes& times) {
  std::vector<std::int64_t> recorded;
  for (const std::string& file : files) {
    if (const auto found = times.find(file); found != times.end())
      recorded.push_back(found->second);
  }
  if (recorded.empty()) return 0;
  std::sort(recorded.begin(), recorded.end());
  const std::size_t middle = recorded.size() / 2;
  // An even count averages the two middle times with integer division: 100, 200, 400, 700 gives
  // middle 2 and (200 + 400) / 2 = 300.
  if (recorded.size() % 2 == 1) return recorded[middle];
  return (recorded[middle - 1] + recorded[middle]) / 2;
}

// The time each of `files` is expected to take.
std::vector<std::int64_t> ExpectedTimes(const std::vector<std::string>& files,
                                        const FileTimes& times) {
  const std::int64_t median = MedianTime(files, times);
  std::vector<std::int64_t> expected;
  for (const std::string& file : files) {
    const auto found = times.find(file);
    expected.push_back(found != times.end() ? found->second : median);
  }
  return expected;
}

}  // namespace

std::vector<std::string> ShareOf(const std::vector<std::string>& files, int index, int count,
                                 const FileTimes& times) {
  const std::vector<std::int64_t> expected = ExpectedTimes(files, times);
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), 0);
  // Longest expected time first, then ascending path, so the deal does not depend on the order of
  // `files`.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (expected[a] != expected[b]) return expected[a] > expected[b];
    return files[a] < files[b];
  });
  struct Load {
    std::int64_t time = 0;
    std::size_t files = 0;
  };
  // Loads are numbered from 0, while `index` counts from 1; hence the index - 1 below.
  std::vector<Load> loads(count);
  std::vector<bool> taken(files.size(), false);
  for (const std::size_t file : order) {
    // The lightest share: least time, then fewest files, then the lowest number.
    const auto lightest =
        std::min_element(loads.begin(), loads.end(), [](const Load& a, const Load& b) {
          // min_element returns the first of equal elements, so a full tie goes to the
          // lowest-numbered share.
          return a.time != b.time ? a.time < b.time : a.files < b.files;
        });
    lightest->time += expected[file];
    ++lightest->files;
    // Every file is dealt, even to other shares, because later picks depend on all earlier loads.
    // Without times and with count 2, files a, b, c go to shares 1, 2, 1.
    taken[file] = lightest - loads.begin() == index - 1;
  }
  std::vector<std::string> share;
  // The result keeps the order of `files`, not the order of the deal.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (taken[i]) share.push_back(files[i]);
  return share;
}

}  // namespace vorantis
