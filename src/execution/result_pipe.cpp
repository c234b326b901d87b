#include "result_pipe.h"

#include <algorithm>
#include <cstdlib>

namespace vorantis {

bool ResultPipe::CreateResultPipe() {
  CloseResultPipe();
  std::string ignored;
  if (!pipe_.Create(&ignored)) return false;
  ::setenv(kPipeVariable, std::to_string(pipe_.WriteEnd()).c_str(), 1);
  return true;
}

namespace {

// The part of `timeout` not yet used up; waits without limit stay so.
std::chrono::milliseconds TimeLeft(std::chrono::milliseconds timeout,
                                   std::chrono::steady_clock::time_point deadline) {
  if (timeout.count() < 0) return timeout;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

PipeRead ResultPipe::ReadPipeMessage(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto text = frames_.Next()) return {PipeRead::Kind::Message, *text};
    if (ended_ || pipe_.ReadEnd() < 0) {
      if (auto text = frames_.TakeUnfinished()) return {PipeRead::Kind::Message, *text, true};
      return {PipeRead::Kind::EndOfFile, ""};
    }
    char chunk[4096];
    ReadResult result =
        ReadAvailable(pipe_.ReadEnd(), chunk, sizeof chunk, TimeLeft(timeout, deadline));
    if (result.kind == ReadResult::Kind::TimedOut) return {PipeRead::Kind::Nothing, ""};
    if (result.kind == ReadResult::Kind::Data)
      frames_.Append(chunk, result.count);
    else
      ended_ = true;
  }
}

void ResultPipe::CloseResultPipe() {
  pipe_.Close();
  frames_ = MessageFrameDecoder();
  ended_ = false;
  ::unsetenv(kPipeVariable);
}

}  // namespace vorantis
