#pragma once

#include <cstdint>
#include <string>

/// The kernel release (uname -r), "" when the system does not say.
std::string KernelRelease();

/// `seconds` since the epoch as local time in the layout "MM/DD/YYYY - hh:mm:ss".
std::string FormatLocalTime(std::int64_t seconds);
