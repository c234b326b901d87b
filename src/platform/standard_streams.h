#pragma once

namespace vorantis {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no pipe, lock or
/// file Vorantis opens later takes one of those numbers, where a started program would find it
/// as a standard stream, or Vorantis would print into it. One that cannot be opened stays
/// closed: with no standard stream, there is nowhere to say so.
void FillClosedStandardStreams();

}  // namespace vorantis
