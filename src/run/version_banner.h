#pragma once

#include <string_view>

namespace vorantis {

/// The one-line program identification, printed by /VERSION, heading the help text
/// and framing the verbose run header.
constexpr std::string_view VersionBanner() {
#if defined(__x86_64__)
  return "Vorantis 1.1 (Linux - x64)";
#elif defined(__aarch64__)
  return "Vorantis 1.1 (Linux - arm64)";
#else
  return "Vorantis 1.1 (Linux)";
#endif
}

}  // namespace vorantis
