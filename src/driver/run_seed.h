#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorantis {

/// The largest seed: the toolchain reads KORVALANG_SEED as a signed 64-bit number.
inline constexpr std::uint64_t kMaxSeed = 9223372036854775807u;

/// `text` as a seed: decimal digits only, from 0 to kMaxSeed; nullopt for anything else.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

/// The seed of a run that was given none: KORVALANG_SEED of Vorantis's own environment when it
/// holds a seed (so that a CI job can fix the order for all its runs), else a random one.
std::uint64_t DefaultSeed();

}  // namespace vorantis
