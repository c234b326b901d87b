#include "driver/shard.h"

#include <algorithm>
#include <numeric>

namespace vorantis {

std::vector<std::string> ShareOf(const std::vector<std::string>& files, int index, int count) {
  std::vector<std::size_t> sorted(files.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](std::size_t a, std::size_t b) { return files[a] < files[b]; });
  std::vector<bool> taken(files.size(), false);
  for (std::size_t rank = index - 1; rank < sorted.size(); rank += count)
    taken[sorted[rank]] = true;
  std::vector<std::string> share;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (taken[i]) share.push_back(files[i]);
  return share;
}

}  // namespace vorantis
