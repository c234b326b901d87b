#pragma once

#include <string>

#include "platform/descriptor.h"

namespace vorantis {

/// A temporary file as ReserveTempFile made it.
struct ReservedTempFile {
  std::string Path;  ///< "" when no number was free
  /// The descriptor that created the file, open for writing; closed when the file could not be
  /// made for another reason than the name being taken (a missing directory, say).
  FileDescriptor Descriptor;
};

/// A free name "Vorantis_TempFile" + number + `extension` (with its dot, or "" for none) in
/// `temporaryDirectory` (which ends with "/"; a run's own directory, see RunTests), trying the
/// numbers from 0 up. Whatever already has a name is left alone and its number skipped: it may
/// belong to someone else. The name is handed out as a new empty file that only this user can
/// read or write, together with the descriptor that created it, so that it is written without
/// being opened again.
ReservedTempFile ReserveTempFile(const std::string& temporaryDirectory,
                                 const std::string& extension);

/// As ReserveTempFile, for a file that someone else writes: the name alone, "" when no number
/// is free.
std::string MakeTempFileName(const std::string& temporaryDirectory, const std::string& extension);

}  // namespace vorantis
