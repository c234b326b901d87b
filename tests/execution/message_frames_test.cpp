/*
 * Tests that the frame decoder turns a byte stream of length-prefixed frames into the same
 * messages however the stream is cut into appended pieces. Length and Frame build the stream,
 * Decode feeds it piece by piece and takes every whole message after each Append, then records
 * what is left over. Each case runs with pieces of 1 byte, 3 bytes and the whole stream, so
 * prefixes and texts split across calls are covered.
 */
#include "execution/message_frames.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorantis {
namespace {

std::string Length(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  std::string bytes;
  // Writes the least significant byte first: 5 gives "\x05\0\0\0", and -1, through the unsigned
  // cast, gives four 0xff bytes.
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xff);
  return bytes;
}

std::string Frame(const std::string& text) {
  // The length counts the trailing NUL: Frame("END") is the prefix 4, then "END\0".
  return Length(static_cast<std::int32_t>(text.size() + 1)) + text + '\0';
}

struct Decoded {
  std::vector<std::string> messages;
  // True when the decoder still holds bytes of a frame it could not finish.
  bool partial = false;        // bytes of an unfinished frame are left
  std::int32_t oversized = 0;  // the length of an oversized frame that stopped the decoding
};

// Feeds the stream in pieces of `piece` bytes, taking every message as soon as it is whole.
Decoded Decode(const std::string& stream, std::size_t piece) {
  MessageFrameDecoder decoder;
  Decoded decoded;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    // The last piece may be shorter: a 10-byte stream in pieces of 3 ends with a 1-byte piece.
    decoder.Append(stream.data() + at, std::min(piece, stream.size() - at));
    while (auto message = decoder.Next()) decoded.messages.push_back(*message);
  }
  decoded.partial = decoder.HasPartialFrame();
  decoded.oversized = decoder.OversizedLength();
  return decoded;
}

TEST(MessageFrameDecoder, CutsTheStreamIntoMessagesWhateverThePieces) {
  struct Case {
    std::string what;
    std::string stream;
    std::vector<std::string> messages;
    bool partial = false;
    std::int32_t oversized = 0;
  } cases[] = {
      {"frames as the framework sends them",
       Frame("VORANTIS") + Frame("TESTCOUNT:2"),
       {"VORANTIS", "TESTCOUNT:2"}},
      {"lengths of 0 and below carry no text",
       Length(0) + Length(-1) + Length(INT32_MIN) + Frame("END"),
       {"", "", "", "END"}},
      {"a frame without its NUL", Length(3) + "END", {"END"}},
      {"text ends at the first NUL", Length(6) + std::string("AB\0CD\0", 6), {"AB"}},
      {"UTF-8 text is kept byte for byte", Frame("TEST:Größe"), {"TEST:Größe"}},
      {"a frame cut short is no message",
       Frame("TEST:A") + Length(20) + "ASSERTF",
       {"TEST:A"},
       true},
      {"nor is a length that never completes", Frame("END") + "\x05\x00", {"END"}, true},
      {"the longest frame allowed is waited for", Length(kMaxFrameLength) + "abc", {}, true},
      {"a longer one stops the decoding",
       Frame("TEST:A") + Length(kMaxFrameLength + 1) + "abc" + Frame("END"),
       {"TEST:A"},
       true,
       kMaxFrameLength + 1},
      {"the longest length there is", Length(INT32_MAX) + "abc", {}, true, INT32_MAX},
  };
  for (const Case& c : cases) {
    // A piece as long as the whole stream feeds it in one Append.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.stream.size()}) {
      Decoded decoded = Decode(c.stream, piece);
      EXPECT_EQ(decoded.messages, c.messages) << c.what << ", pieces of " << piece;
      EXPECT_EQ(decoded.partial, c.partial) << c.what << ", pieces of " << piece;
      EXPECT_EQ(decoded.oversized, c.oversized) << c.what << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace vorantis
