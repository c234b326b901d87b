#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vorantis {

/// Cuts the byte stream of the result pipe into messages. A frame is a 4-byte little-endian
/// signed length L and L bytes of UTF-8 text, of which the text up to the first NUL counts.
/// Bytes may arrive in any pieces; only what has arrived is held, whatever L claims.
class MessageFrameDecoder {
 public:
  /// Adds bytes as they came from the pipe.
  void Append(const char* bytes, std::size_t count) { pending_.append(bytes, count); }
  /// The next whole message, or nothing while its bytes are still missing. A frame with L <= 0
  /// is a message of its own: "".
  std::optional<std::string> Next();
  /// At the end of the stream: the text of a frame cut short (what arrived of it), or nothing
  /// when not even its length was complete. Empties the decoder.
  std::optional<std::string> TakeUnfinished();

 private:
  std::string pending_;
};

}  // namespace vorantis
