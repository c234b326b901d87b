#pragma once
#include "token.h"

namespace kl {

/// Binding power of a binary operator token, 0 when the token is none.
/// Loosest first: Or, Xor, And, (Not), comparisons, | !, &, << >>, + -, * / %.
inline int BinaryPrecedence(const Token& t) {
  if (t.kind == Tok::Ident) {
    if (t.Key() == "or") return 1;
    if (t.Key() == "xor") return 2;
    if (t.Key() == "and") return 3;
    return 0;
  }
  if (t.kind != Tok::Op) return 0;
  const std::string& o = t.Text();
  if (o == "=" || o == "<>" || o == "<" || o == ">" || o == "<=" || o == ">=") return 5;
  if (o == "|" || o == "!") return 6;
  if (o == "&") return 7;
  if (o == "<<" || o == ">>") return 8;
  if (o == "+" || o == "-") return 9;
  if (o == "*" || o == "/" || o == "%") return 10;
  return 0;
}

constexpr int kNotPrecedence = 4;
constexpr int kUnaryPrecedence = 11;

}  // namespace kl
