#pragma once

#include <string>

namespace vorantis {

/// One message from a test program, split into its command word and its payload.
struct PipeMessage {
  std::string command;  ///< the text before the first ":", upper-cased
  std::string payload;  ///< everything after that ":" ("" when there is none)
};

/// Splits `text` at its first ":"; command words compare upper-cased, so "end" is "END".
PipeMessage SplitPipeMessage(const std::string& text);

/// The last FILE, LINE, NAME and MESSAGE values from the pipe. They persist from message to
/// message, launch to launch and file to file; a failure or debug record uses what came last.
struct MessageFields {
  std::string File;
  std::string Line;
  std::string Name;
  std::string Message;
};

/// Stores the payload of a FILE, LINE, NAME or MESSAGE message in `fields` (colons in it kept,
/// an empty MESSAGE read as "no message."). Returns false, changing nothing, for other words.
bool UpdateMessageFields(const PipeMessage& message, MessageFields& fields);

/// The test name of a TEST message: its payload up to a further ":", if any.
std::string TestNameOf(const PipeMessage& message);

/// The number of a TESTCOUNT message: the leading digits of its payload, 0 when there are none.
int TestCountOf(const PipeMessage& message);

}  // namespace vorantis
