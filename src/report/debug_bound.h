#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorantis {

/// How much debug output the report and the JUnit file keep of one test: a test that writes
/// without end must not fill the memory. The console shows all of it as it comes.
inline constexpr std::size_t kDebugKeptPerTest = 1024 * 1024;

/// Keeps the debug output of one test within kDebugKeptPerTest bytes: messages are kept whole
/// while they fit, the one that reaches the bound up to a character boundary, and from there on
/// everything is only counted.
class DebugBound {
 public:
  /// What is kept of `message`; nullopt when nothing of it is.
  std::optional<std::string_view> Kept(std::string_view message);
  /// A line saying how much was cut, such as "[2048 bytes of debug output cut; 1 MiB is kept
  /// per test]"; "" when nothing was.
  std::string Note() const;

 private:
  std::size_t kept_ = 0;
  std::size_t cut_ = 0;
};

}  // namespace vorantis
