/*
 * Maps a one-letter type suffix to its basic type; on any other key it returns false and leaves
 * out unchanged.
 */
#include "types.h"

namespace kl {

bool BasicTypeFromSuffix(const std::string& key, Type& out) {
  // Empty and longer keys are refused here, before key[0] is read.
  if (key.size() != 1) return false;
  switch (key[0]) {
    case 'b': out = {Base::Byte, -1}; return true;
    case 'a': out = {Base::Ascii, -1}; return true;
    case 'w': out = {Base::Word, -1}; return true;
    case 'u':
    case 'c': out = {Base::Unicode, -1}; return true;
    case 'l': out = {Base::Long, -1}; return true;
    // q is accepted as a second name for the integer type, as u and c both give Unicode.
    case 'i':
    case 'q': out = IntType(); return true;
    case 'f': out = {Base::Float, -1}; return true;
    case 'd': out = DoubleType(); return true;
    case 's': out = StringType(); return true;
    default: return false;
  }
}

}  // namespace kl
