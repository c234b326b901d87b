/*
 * Thin wrappers over uname, localtime_r, strftime, gethostname and getenv, each turning a failure
 * into an empty string rather than an error.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace vorantis {

std::string KernelRelease() {
  struct utsname names {};
  if (::uname(&names) != 0) return "";
  return names.release;
}

namespace {

std::string FormatLocal(std::int64_t seconds, const char* layout) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&time, &local) == nullptr) return "";
  // Both layouts give 19 characters for a four-digit year, well within 32 bytes.
  char text[32];
  std::strftime(text, sizeof text, layout, &local);
  return text;
}

}  // namespace

std::string FormatLocalTime(std::int64_t seconds) {
  return FormatLocal(seconds, "%m/%d/%Y - %H:%M:%S");
}

std::string FormatTimestamp(std::int64_t seconds) {
  return FormatLocal(seconds, "%Y-%m-%dT%H:%M:%S");
}

std::string HostName() {
  char name[256] = {};
  // One byte is held back, so the zeroed last byte keeps the name terminated even when the system
  // truncates it without a terminator.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string_view EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace vorantis
