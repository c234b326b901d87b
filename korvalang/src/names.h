#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kl {

/// The strings of one compile (names, operators, string constants), each stored once. Tokens
/// and syntax nodes hold pointers to them, which stay valid as long as the pool does.
class Names {
 public:
  Names() = default;
  Names(const Names&) = delete;
  Names& operator=(const Names&) = delete;

  /// Makes this empty pool go on from `shared`, which must not change any more: its strings
  /// keep their addresses, so nodes and tokens made with it can be used with this pool.
  void GoOnFrom(std::shared_ptr<const Names> shared) { shared_ = std::move(shared); }

  const std::string* Intern(std::string_view s) {
    if (shared_)
      if (auto it = shared_->set_.find(s); it != shared_->set_.end()) return &*it;
    return &*set_.emplace(s).first;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::shared_ptr<const Names> shared_;
  std::unordered_set<std::string, Hash, std::equal_to<>> set_;
};

/// The empty string, for tokens and nodes that carry no text.
inline const std::string kNoText;

}  // namespace kl
