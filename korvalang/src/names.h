#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kl {

/// The strings of one compile (names, operators, string constants), each stored once. Tokens
/// and syntax nodes hold pointers to them, which stay valid as long as the pool does.
class Names {
 public:
  const std::string* Intern(std::string_view s) { return &*set_.emplace(s).first; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> set_;
};

/// The empty string, for tokens and nodes that carry no text.
inline const std::string kNoText;

}  // namespace kl
