#pragma once
#include <cstddef>

namespace kl {

// klcompiler carries the runtime program it copies into every executable: klruntime's bytes
// are appended to it when it is built, then a trailer of three 8-byte numbers (where the
// runtime starts, its length, where its role mark lies inside it) and this magic number.
constexpr char kBundleMagic[8] = {'K', 'L', 'R', 'U', 'N', 'T', 'M', '1'};
constexpr size_t kBundleTrailerSize = 32;

// The section of klruntime that holds its role mark (see executable_image.cpp).
constexpr char kRoleSection[] = ".klrole";

}  // namespace kl
