#pragma once

#include <string>
#include <string_view>

#include "run/run_settings.h"

namespace vorantis {

/// Why a run must not replace the file at the name its output is to be written to.
enum class TargetProblem {
  None,
  InputFile,    ///< it is one of the input files (by name or, when it exists, by identity)
  ForeignFile,  ///< it is a regular file, not empty, that does not begin with `ownStart`
};

/// Checks `target` (as the writer will open it; relative to BaseDirectory, the current
/// directory of a command-line run) before a run writes the debug copy
/// or the report there: a typo such as `/DEBUG tests/*.kl` hands a test source to the option.
/// `ownStart` is how an earlier output of the same kind begins, which may be replaced. With
/// `replacesLinks` a link at the name is replaced, never written through, so the file behind
/// it is not looked at. An empty target, a missing file, a directory or a device is None.
TargetProblem CheckOutputTarget(const RunSettings& settings, const std::string& target,
                                std::string_view ownStart, bool replacesLinks);

}  // namespace vorantis
