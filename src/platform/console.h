#pragma once

#include <ostream>
#include <string_view>

namespace vorantis {

/// Writes `text` and "\n" to `out` and flushes it. A failed write is ignored: the
/// run goes on without its console.
void PrintLine(std::ostream& out, std::string_view text);

}  // namespace vorantis
