#pragma once
#include <string>

#include "front_end.h"

namespace kl {

/// Serves compile requests on standard input/output until END or end of input.
/// Returns the process exit code.
int RunStandby(const CompileOptions& options, const std::string& subsystem,
               const std::string& badOption);

/// The one-line version text.
std::string VersionText();

}  // namespace kl
