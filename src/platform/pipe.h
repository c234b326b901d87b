#pragma once

#include <string>

#include "descriptor.h"

namespace vorantis {

/// True while a write end of the pipe whose read end is `readEnd` is open, in any process.
bool PipeHeldOpen(int readEnd);

/// An anonymous pipe whose ends are both close-on-exec, so no started program inherits them
/// unless it is handed one explicitly (ProcessOptions::handedDescriptor).
class AnonymousPipe {
 public:
  /// Opens a new pipe, closing any earlier one. Returns false and fills *error on failure.
  bool Create(std::string* error);
  int ReadEnd() const { return read_.Get(); }
  int WriteEnd() const { return write_.Get(); }
  /// Drops this process's copy of the write end, so that the reader sees end-of-file once
  /// every other writer has gone too.
  void CloseWriteEnd() { write_.Close(); }
  /// Closes both ends; harmless when nothing is open.
  void Close();

 private:
  FileDescriptor read_;
  FileDescriptor write_;
};

}  // namespace vorantis
