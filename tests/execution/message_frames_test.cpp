#include "execution/message_frames.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorantis {
namespace {

std::string Length(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xff);
  return bytes;
}

std::string Frame(const std::string& text) {
  return Length(static_cast<std::int32_t>(text.size() + 1)) + text + '\0';
}

struct Decoded {
  std::vector<std::string> messages;
  std::optional<std::string> unfinished;
};

// Feeds the stream in pieces of `piece` bytes, taking every message as soon as it is whole.
Decoded Decode(const std::string& stream, std::size_t piece) {
  MessageFrameDecoder decoder;
  Decoded decoded;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    decoder.Append(stream.data() + at, std::min(piece, stream.size() - at));
    while (auto message = decoder.Next()) decoded.messages.push_back(*message);
  }
  decoded.unfinished = decoder.TakeUnfinished();
  return decoded;
}

TEST(MessageFrameDecoder, CutsTheStreamIntoMessagesWhateverThePieces) {
  struct Case {
    std::string what;
    std::string stream;
    std::vector<std::string> messages;
    std::optional<std::string> unfinished;
  } cases[] = {
      {"frames as the framework sends them",
       Frame("VORANTIS") + Frame("TESTCOUNT:2"),
       {"VORANTIS", "TESTCOUNT:2"},
       std::nullopt},
      {"lengths of 0 and below carry no text",
       Length(0) + Length(-1) + Length(INT32_MIN) + Frame("END"),
       {"", "", "", "END"},
       std::nullopt},
      {"a frame without its NUL", Length(3) + "END", {"END"}, std::nullopt},
      {"text ends at the first NUL", Length(6) + std::string("AB\0CD\0", 6), {"AB"}, std::nullopt},
      {"UTF-8 text is kept byte for byte", Frame("TEST:Größe"), {"TEST:Größe"}, std::nullopt},
      {"a frame cut short gives what arrived",
       Frame("TEST:A") + Length(20) + "ASSERTF",
       {"TEST:A"},
       "ASSERTF"},
      {"a length that never completes gives nothing",
       Frame("END") + "\x05\x00",
       {"END"},
       std::nullopt},
      {"a huge length holds only what arrived", Length(INT32_MAX) + "abc", {}, "abc"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.stream.size()}) {
      Decoded decoded = Decode(c.stream, piece);
      EXPECT_EQ(decoded.messages, c.messages) << c.what << ", pieces of " << piece;
      EXPECT_EQ(decoded.unfinished, c.unfinished) << c.what << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace vorantis
