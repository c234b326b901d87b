#include "driver/run_seed.h"

#include <charconv>
#include <cstdlib>
#include <random>

namespace vorantis {

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || seed > kMaxSeed) return std::nullopt;
  return seed;
}

// A random seed stays short, so that a person can read it off and type it again.
std::uint64_t DefaultSeed() {
  if (const char* value = std::getenv("KORVALANG_SEED")) {
    if (const auto seed = ParseSeed(value)) return *seed;
  }
  std::random_device device;
  return std::uniform_int_distribution<std::uint64_t>(0, 999999999)(device);
}

}  // namespace vorantis
