/*
 * Maps a virtual-key code to the Qt keys it stands for, first by a fixed table and then by code
 * ranges.
 */
#include "virtual_keys.h"

#include <Qt>

namespace vorantis {

std::vector<int> QtKeysFor(int vk) {
  struct Pair {
    int vk;
    int key;
  };
  static constexpr Pair kFixed[] = {
      {8, Qt::Key_Backspace}, {9, Qt::Key_Tab},       {27, Qt::Key_Escape}, {32, Qt::Key_Space},
      {33, Qt::Key_PageUp},   {34, Qt::Key_PageDown}, {35, Qt::Key_End},    {36, Qt::Key_Home},
      {37, Qt::Key_Left},     {38, Qt::Key_Up},       {39, Qt::Key_Right},  {40, Qt::Key_Down},
      {45, Qt::Key_Insert},   {46, Qt::Key_Delete},
  };
  // Return is the only code with two keys, so its shortcuts also fire on the keypad's Enter.
  if (vk == 13) return {Qt::Key_Return, Qt::Key_Enter};
  for (const Pair& p : kFixed) {
    if (p.vk == vk) return {p.key};
  }
  // Digits and letters share their codes with Qt; F1 to F24 start at 0x70.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return {vk};
  // F keys follow in order: 0x71 gives Key_F2, 0x87 Key_F24.
  if (vk >= 0x70 && vk <= 0x87) return {Qt::Key_F1 + (vk - 0x70)};
  // Any other code maps to no key.
  return {};
}

}  // namespace vorantis
