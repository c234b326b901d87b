#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/line_coverage.h"

namespace vorantis {

/// How every lcov tracefile and Cobertura file of Vorantis begins; an earlier one may be
/// replaced.
inline constexpr std::string_view kLcovStart = "TN:\n";
inline constexpr std::string_view kCoberturaStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<coverage";

/// Writes `counts` (paths relative to the base directory) as an lcov tracefile; false when it
/// could not be written whole.
bool WriteLcovFile(const std::string& path, const LineCounts& counts);

/// Writes `counts` as a Cobertura XML file, packages by directory and classes by file, the
/// paths relative to `baseDirectory`, its one source; `timestamp` in seconds since the epoch.
/// False when it could not be written whole.
bool WriteCoberturaFile(const std::string& path, const LineCounts& counts,
                        const std::string& baseDirectory, std::int64_t timestamp);

}  // namespace vorantis
