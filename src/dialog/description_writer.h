#pragma once
// Produces the compiled binary form of a description, as the reader expects it.

#include <string>

#include "description.h"

namespace vorantis {

/// The bytes of `description`; the two reserved strings of each record are written empty.
std::string WriteDescription(const Description& description);

}  // namespace vorantis
