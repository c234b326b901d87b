#pragma once
#include <functional>
#include <string>

#include "token.h"

namespace kl {

/// A compile-time value.
struct ConstValue {
  enum Kind { Int, Float, Str } kind = Int;
  int64_t i = 0;
  double d = 0;
  std::string s;
  bool operator==(const ConstValue& o) const {
    return kind == o.kind && i == o.i && d == o.d && s == o.s;
  }
};

/// Looks up what a compile-time expression needs.
struct ConstContext {
  std::function<bool(const Token& name, ConstValue& out)> constant;  // false: unknown
  std::function<bool(const std::string& key, int64_t kind)> defined;
};

/// Evaluates tokens [pos, end) as a constant expression; stops before a `,` or `)` at
/// top level. Returns false with `error` (and `errorAt`) when it is not constant.
bool EvalConstExpression(const Tokens& t, size_t& pos, const ConstContext& ctx, ConstValue& out,
                         std::string& error, size_t& errorAt);

}  // namespace kl
