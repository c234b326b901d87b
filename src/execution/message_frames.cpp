/*
 * Decodes length-prefixed messages from the bytes buffered in the decoder. FrameLength reads a
 * frame's prefix, and Next cuts out one whole frame. OversizedLength shows callers a frame that is
 * too long to wait for.
 */
#include "message_frames.h"

namespace vorantis {

namespace {

constexpr std::size_t kLengthSize = 4;

std::int32_t FrameLength(const std::string& bytes) {
  std::uint32_t value = 0;
  // Byte i goes to bits 8*i, so the bytes 10 00 00 00 (hex) give 16. A high bit in the fourth byte
  // makes the cast result negative.
  for (std::size_t i = 0; i < kLengthSize; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// The sender counts and sends a terminating NUL; the text ends at the first one either way.
std::string DecodeText(const std::string& bytes, std::size_t count) {
  std::string text = bytes.substr(kLengthSize, count);
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::optional<std::string> MessageFrameDecoder::Next() {
  if (pending_.size() < kLengthSize || OversizedLength() != 0) return std::nullopt;
  std::int32_t length = FrameLength(pending_);
  // A negative length counts as 0, so such a frame yields "" and consumes only its prefix.
  std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
  if (pending_.size() - kLengthSize < size) return std::nullopt;
  std::string text = DecodeText(pending_, size);
  pending_.erase(0, kLengthSize + size);
  return text;
}

std::int32_t MessageFrameDecoder::OversizedLength() const {
  if (pending_.size() < kLengthSize) return 0;
  const std::int32_t length = FrameLength(pending_);
  return length > kMaxFrameLength ? length : 0;
}

}  // namespace vorantis
