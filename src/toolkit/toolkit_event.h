#pragma once
// Events of the toolkit's queue and the calls a requester hook answers.

#include <functional>
#include <string>
#include <vector>

namespace vorantis {

enum class EventType { None, CloseWindow, SizeWindow, Gadget, Menu };

struct ToolkitEvent {
  EventType type = EventType::None;
  int window = 0;
  int number = 0;  // gadget number, or menu event number
  bool operator==(const ToolkitEvent&) const = default;
};

/// ShellOpen is no question but the shell's "open" of a file; a hook records it instead.
enum class RequesterKind { Message, OpenFile, SaveFile, Path, ShellOpen };

/// One modal question: a message box or a file or directory requester.
struct RequesterCall {
  RequesterKind kind = RequesterKind::Message;
  std::string title;
  std::string text;    // message text, or the initial file or directory
  std::string filter;  // "name|pattern|name|pattern..."
  int filterIndex = 0;
  bool multiple = false;
  /// Save requester: the filter the user ends with (starts as filterIndex); a hook may set it.
  int* selectedFilter = nullptr;
};

/// Supplies the answer instead of a modal dialog: the chosen paths, none for a cancel; the
/// answer to a message box is ignored.
using RequesterHook = std::function<std::vector<std::string>(const RequesterCall&)>;

}  // namespace vorantis
