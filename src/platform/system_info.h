#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorantis {

/// The kernel release (uname -r), "" when the system does not say.
std::string KernelRelease();

/// `seconds` since the epoch as local time in the layout "MM/DD/YYYY - hh:mm:ss".
std::string FormatLocalTime(std::int64_t seconds);

/// `seconds` since the epoch as local time in the ISO 8601 layout "YYYY-MM-DDThh:mm:ss".
std::string FormatTimestamp(std::int64_t seconds);

/// The name of this machine, "" when the system does not say.
std::string HostName();

/// The value of the process's environment variable `name`; "" when it is not set.
std::string_view EnvironmentValue(const char* name);

}  // namespace vorantis
