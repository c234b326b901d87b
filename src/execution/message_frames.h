#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vorantis {

/// The longest frame text accepted from a test program (64 MiB); a longer one is never read.
inline constexpr std::int32_t kMaxFrameLength = 64 * 1024 * 1024;

/// Cuts the byte stream of the result pipe into messages. A frame is a 4-byte little-endian
/// signed length L and L bytes of UTF-8 text, of which the text up to the first NUL counts.
/// Bytes may arrive in any pieces; only what has arrived is held, whatever L claims.
class MessageFrameDecoder {
 public:
  /// Adds bytes as they came from the pipe.
  void Append(const char* bytes, std::size_t count) { pending_.append(bytes, count); }
  /// The next whole message, or nothing while its bytes are still missing or when the next
  /// frame is longer than kMaxFrameLength. A frame with L <= 0 is a message of its own: "".
  std::optional<std::string> Next();
  /// The length the next frame announces when that is more than kMaxFrameLength, else 0.
  std::int32_t OversizedLength() const;
  /// True when bytes of a frame that is not whole yet have arrived.
  bool HasPartialFrame() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace vorantis
