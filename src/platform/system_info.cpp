#include "platform/system_info.h"

#include <sys/utsname.h>

#include <ctime>

std::string KernelRelease() {
  struct utsname names {};
  if (::uname(&names) != 0) return "";
  return names.release;
}

std::string FormatLocalTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&time, &local) == nullptr) return "";
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y - %H:%M:%S", &local);
  return text;
}
