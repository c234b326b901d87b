#include "report/debug_bound.h"

#include "platform/text.h"

namespace vorantis {

std::optional<std::string_view> DebugBound::Kept(std::string_view message) {
  const std::size_t room = kDebugKeptPerTest - kept_;
  if (cut_ == 0 && message.size() <= room) {
    kept_ += message.size();
    return message;
  }
  std::size_t end = cut_ == 0 ? room : 0;
  // Cut between characters, so that the kept part stays well-formed where the message was.
  while (end > 0 && IsUtf8Continuation(message[end])) --end;
  kept_ += end;
  cut_ += message.size() - end;
  if (end == 0) return std::nullopt;
  return message.substr(0, end);
}

std::string DebugBound::Note() const {
  if (cut_ == 0) return "";
  std::string note = "[";  // appended: GCC 12 warns falsely of `"[" + std::to_string(...)`
  note += std::to_string(cut_) + " bytes of debug output cut; ";
  note += std::to_string(kDebugKeptPerTest / (1024 * 1024)) + " MiB is kept per test]";
  return note;
}

}  // namespace vorantis
