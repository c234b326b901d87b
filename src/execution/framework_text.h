#pragma once

#include <string_view>

namespace vorantis {

/// The framework include: the Korvalang runtime of the tests that every generated program
/// carries, byte for byte as src/execution/framework.kl holds it (pure ASCII, CR LF line ends,
/// ending with a line break and an empty line).
std::string_view FrameworkText();

}  // namespace vorantis
