/*
 * Reads framed messages from a launch's result pipe. ReadPipeMessage feeds chunks into the frame
 * decoder until it has a whole message, an oversized frame, the pipe's end or a timeout.
 * CloseResultPipe resets all state so that the next launch starts clean.
 */
#include "result_pipe.h"

namespace vorantis {

bool ResultPipe::CreateResultPipe(std::string* error) {
  // Closing first drops any earlier pipe and its leftover frame bytes.
  CloseResultPipe();
  return pipe_.Create(error);
}

std::string ResultPipe::EnvironmentEntry() const {
  return std::string(kPipeVariable) + "=" + std::to_string(pipe_.WriteEnd());
}

PipeRead ResultPipe::ReadPipeMessage(std::chrono::milliseconds timeout) {
  const Deadline deadline(timeout);
  for (;;) {
    // Frames already buffered come out before the end is reported, so messages sent just before
    // exit still arrive.
    if (auto text = frames_.Next()) return {PipeRead::Kind::Message, *text};
    if (const std::int32_t length = frames_.OversizedLength())
      return {PipeRead::Kind::Oversized, "", length};
    if (ended_ || pipe_.ReadEnd() < 0) {
      const bool cutShort = frames_.HasPartialFrame();
      frames_ = MessageFrameDecoder();
      return {cutShort ? PipeRead::Kind::CutShort : PipeRead::Kind::EndOfFile, ""};
    }
    if (end_.AllInHand()) return {PipeRead::Kind::Nothing, ""};
    char chunk[4096];
    ReadResult result = ReadAvailable(pipe_.ReadEnd(), chunk, sizeof chunk, deadline.Left());
    if (result.kind == ReadResult::Kind::TimedOut) return {PipeRead::Kind::Nothing, ""};
    if (result.kind == ReadResult::Kind::Data) {
      frames_.Append(chunk, result.count);
      end_.Count(result.count);
    } else {
      ended_ = true;
    }
  }
}

bool ResultPipe::HeldOpen() const { return PipeHeldOpen(pipe_.ReadEnd()); }

void ResultPipe::CloseResultPipe() {
  pipe_.Close();
  frames_ = MessageFrameDecoder();
  ended_ = false;
  end_ = WriterEndBound();
}

}  // namespace vorantis
