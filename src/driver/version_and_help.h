#pragma once

#include <string_view>
#include <vector>

#include "run/version_banner.h"

namespace vorantis {

/// The help text, line by line, beginning with the version banner.
std::vector<std::string_view> HelpText();

}  // namespace vorantis
