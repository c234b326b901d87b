#pragma once

#include <string>
#include <string_view>

namespace vorantis {

/// Which control characters markup must not carry as they are.
enum class MarkupControls {
  Xml,   ///< those XML 1.0 forbids: U+0000 to U+001F but tab, LF and CR
  Html,  ///< those and DEL and U+0080 to U+009F, which HTML reads as errors
};

/// The first character of `text` (not empty) as markup shows it, apart from the markup's own
/// character references: a control character of `controls` written visibly, as the console
/// shows it ("\x1B", "\u0085"); U+FFFE, U+FFFF and every byte that starts no well-formed UTF-8
/// sequence as U+FFFD; anything else as it is. `length` is how many bytes of `text` it stands
/// for.
struct MarkupCharacter {
  std::string shown;
  std::size_t length = 0;
};
MarkupCharacter FirstMarkupCharacter(std::string_view text, MarkupControls controls);

}  // namespace vorantis
