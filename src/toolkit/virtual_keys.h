#pragma once
// Virtual-key codes of descriptions mapped to Qt keys.

#include <vector>

namespace vorantis {

/// The Qt keys a virtual-key code stands for (Return also covers the keypad's Enter); empty
/// for a code without a counterpart.
std::vector<int> QtKeysFor(int virtualKey);

}  // namespace vorantis
