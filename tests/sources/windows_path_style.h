#pragma once

#include "sources/path_style.h"

namespace vorantis {

/// Backslash separators ("/" accepted), drive and UNC roots, case-insensitive: the path system
/// whose examples the path helpers' algorithms were written for, so that the tests can check
/// them with those examples. The program itself never uses it.
const PathStyle& WindowsPathStyle();

}  // namespace vorantis
