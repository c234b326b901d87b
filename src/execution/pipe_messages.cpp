/*
 * Parses the text messages a test program sends. SplitPipeMessage separates the command word from
 * the payload, and the other helpers read that payload as field values, TEST names or TESTCOUNT
 * numbers.
 */
#include "pipe_messages.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vorantis {

PipeMessage SplitPipeMessage(const std::string& text) {
  std::size_t colon = text.find(':');
  // Without a colon, substr(0, npos) takes the whole text as the command, so "end" gives command
  // "END" and payload "".
  PipeMessage message{text.substr(0, colon), ""};
  if (colon != std::string::npos) message.payload = text.substr(colon + 1);
  std::transform(message.command.begin(), message.command.end(), message.command.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return message;
}

bool UpdateMessageFields(const PipeMessage& message, MessageFields& fields) {
  if (message.command == "FILE")
    fields.File = message.payload;
  else if (message.command == "LINE")
    fields.Line = message.payload;
  else if (message.command == "NAME")
    fields.Name = message.payload;
  else if (message.command == "MESSAGE")
    fields.Message = message.payload.empty() ? "no message." : message.payload;
  else
    return false;
  return true;
}

std::string TestNameOf(const PipeMessage& message) {
  return message.payload.substr(0, message.payload.find(':'));
}

int TestCountOf(const PipeMessage& message) {
  int count = 0;
  const std::string& text = message.payload;
  // from_chars stops at the first non-digit, so "12abc" gives 12. Text without digits, or a number
  // that overflows, sets the error, and the function returns 0.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() ? count : 0;
}

}  // namespace vorantis
