/*
 * Builds the library function table once, on first use, from the six groups, and lazily a
 * name-to-position index over it so callers can look up a function by its lower-case key.
 */
#include "builtins.h"

#include <unordered_map>

namespace kl {

const BuiltinTable& Builtins() {
  static const BuiltinTable table = [] {
    BuiltinTable t;
    AddStringFunctions(t);
    AddMathFunctions(t);
    AddMemoryFunctions(t);
    AddFileFunctions(t);
    AddCollectionFunctions(t);
    AddSystemFunctions(t);
    return t;
  }();
  return table;
}

int FindBuiltin(const std::string& key) {
  static const std::unordered_map<std::string, int> index = [] {
    std::unordered_map<std::string, int> m;
    const BuiltinTable& t = Builtins();
    // A name added twice maps to its last position, since each assignment overwrites the earlier
    // one.
    for (size_t i = 0; i < t.size(); ++i) m[t[i].name] = static_cast<int>(i);
    return m;
  }();
  auto it = index.find(key);
  return it == index.end() ? -1 : it->second;
}

}  // namespace kl
