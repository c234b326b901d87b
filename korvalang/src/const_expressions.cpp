/*
 * Evaluates a compile-time expression over a token list by precedence climbing, moving the
 * caller's position forward as it consumes tokens. Expression reads one unary operand, then folds
 * in each binary operator whose precedence reaches the minimum it was given. Unary and Primary
 * read operands, asking the context for named constants and for Defined() answers. Binary sends
 * each pair of values to string, float or integer arithmetic according to their kinds. The first
 * failure stores its message and token position, which EvalConstExpression copies out.
 */
#include "const_expressions.h"

#include <cmath>

#include "operators.h"

namespace kl {
namespace {

class ConstEval {
 public:
  ConstEval(const Tokens& t, size_t& pos, const ConstContext& ctx) : t_(t), pos_(pos), ctx_(ctx) {}
  std::string error;
  size_t errorAt = 0;

  // The right side of an operator is parsed with a minimum one above that operator's precedence,
  // so equal precedences group from the left: in a - b - c the inner call stops at the second '-',
  // giving (a - b) - c. The loop stops at the first token with precedence 0 or below minPrec and
  // leaves pos_ on that token.
  bool Expression(int minPrec, ConstValue& out) {
    // Every nested call counts one level, including calls for parentheses and unary operands. Past
    // 256 levels the call fails instead of recursing further.
    DepthGuard guard(depth_);
    if (depth_ > kMaxDepth) return Fail("Expression nested too deeply");
    if (!Unary(out)) return false;
    while (true) {
      int prec = BinaryPrecedence(t_[pos_]);
      if (prec == 0 || prec < minPrec) return true;
      Token op = t_[pos_++];
      ConstValue rhs;
      if (!Expression(prec + 1, rhs)) return false;
      if (!Binary(op, out, rhs)) return false;
    }
  }

 private:
  static constexpr int kMaxDepth = 256;
  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
  };
  const Tokens& t_;
  // This is a reference to the caller's position, so the tokens consumed here stay consumed for
  // the caller, even after a failure.
  size_t& pos_;
  const ConstContext& ctx_;
  int depth_ = 0;

  bool Fail(const std::string& message) {
    error = message;
    // The position is that of the token being read when the failure happens, which is the token
    // the error is reported at.
    errorAt = pos_;
    return false;
  }

  // Integers are widened to double for mixed arithmetic and for comparisons.
  static double Num(const ConstValue& v) {
    return v.kind == ConstValue::Float ? v.d : static_cast<double>(v.i);
  }

  bool Unary(ConstValue& out) {
    const Token& tk = t_[pos_];
    if (tk.IsWord("not")) {
      ++pos_;
      // The operand of 'not' is parsed at kNotPrecedence, so it takes in binary operators ranking
      // at or above that level. The result is the Int 1 or 0.
      if (!Expression(kNotPrecedence, out)) return false;
      out = {ConstValue::Int, !Truth(out), 0, ""};
      return true;
    }
    if (tk.IsOp("-") || tk.IsOp("~") || tk.IsOp("+")) {
      ++pos_;
      if (!Expression(kUnaryPrecedence, out)) return false;
      if (out.kind == ConstValue::Str) return Fail("A string cannot be negated");
      if (tk.Text() == "-") {
        // The negation goes through unsigned arithmetic, so negating INT64_MIN wraps back to
        // INT64_MIN instead of overflowing. Both i and d are negated because only the field that
        // matches the kind is read. A unary '+' changes nothing, but it still rejects strings.
        out.i = static_cast<int64_t>(0ULL - static_cast<uint64_t>(out.i));
        out.d = -out.d;
      }
      if (tk.Text() == "~") {
        if (out.kind == ConstValue::Float) return Fail("'~' needs an integer");
        out.i = ~out.i;
      }
      return true;
    }
    return Primary(out);
  }

  // A value is true when it is a non-empty string or a nonzero number.
  static bool Truth(const ConstValue& v) {
    return v.kind == ConstValue::Str     ? !v.s.empty()
           : v.kind == ConstValue::Float ? v.d != 0
                                         : v.i != 0;
  }

  bool Primary(ConstValue& out) {
    const Token& tk = t_[pos_];
    switch (tk.kind) {
      case Tok::Int:
        ++pos_;
        out = {ConstValue::Int, tk.ival, 0, ""};
        return true;
      case Tok::Float:
        ++pos_;
        out = {ConstValue::Float, 0, tk.fval, ""};
        return true;
      case Tok::Str:
        ++pos_;
        out = {ConstValue::Str, 0, 0, tk.Text()};
        return true;
      case Tok::Const:
        // pos_ is advanced only after a successful lookup, so a failure is reported at the
        // constant's own token.
        if (!ctx_.constant(tk, out)) return Fail("Constant not found: #" + tk.Text());
        ++pos_;
        return true;
      case Tok::Op:
        if (tk.Text() == "(") {
          ++pos_;
          if (!Expression(1, out)) return false;
          if (!t_[pos_].IsOp(")")) return Fail("Missing ')'");
          ++pos_;
          return true;
        }
        break;
      case Tok::Ident:
        if (tk.Key() == "defined") return Defined(out);
        if (tk.Key() == "sizeof") return Fail("SizeOf is not supported in constant expressions");
        break;
      default: break;
    }
    return Fail(tk.kind == Tok::Eos || tk.kind == Tok::End
                    ? "Expression expected"
                    : "Constant expression expected at '" + tk.Text() + "'");
  }

  // Defined(Name, kind): kind is a constant expression (#KL_Procedure etc.).
  bool Defined(ConstValue& out) {
    // The syntax is Defined '(' name ',' expression ')'. The result is 1 or 0, taken from the
    // context with the name's key and the integer field of the second argument.
    ++pos_;
    if (!t_[pos_].IsOp("(")) return Fail("Defined() needs '('");
    ++pos_;
    const Token& name = t_[pos_];
    if (name.kind != Tok::Ident && name.kind != Tok::Const) return Fail("Defined() needs a name");
    ++pos_;
    if (!t_[pos_].IsOp(",")) return Fail("Defined() needs two arguments");
    ++pos_;
    ConstValue kind;
    if (!Expression(1, kind)) return false;
    if (!t_[pos_].IsOp(")")) return Fail("Missing ')'");
    ++pos_;
    out = {ConstValue::Int, ctx_.defined(name.Key(), kind.i) ? 1 : 0, 0, ""};
    return true;
  }

  bool Binary(const Token& op, ConstValue& a, const ConstValue& b) {
    const std::string o = op.kind == Tok::Ident ? op.Key() : op.Text();
    // and, or and xor act on the truth of operands of any kind, strings included. xor is true when
    // exactly one side is true.
    if (o == "or" || o == "and" || o == "xor") {
      bool x = Truth(a), y = Truth(b);
      a = {ConstValue::Int, o == "or" ? (x || y) : o == "and" ? (x && y) : (x != y), 0, ""};
      return true;
    }
    if (a.kind == ConstValue::Str || b.kind == ConstValue::Str) return StringOp(o, a, b);
    // Operators of precedence 5 are evaluated as comparisons and give 1 or 0.
    if (BinaryPrecedence(op) == 5) {
      double x = Num(a), y = Num(b);
      bool r = o == "="    ? x == y
               : o == "<>" ? x != y
               : o == "<"  ? x < y
               : o == ">"  ? x > y
               : o == "<=" ? x <= y
                           : x >= y;
      // Two integers are compared as integers, because doubles lose precision above 2^53. For
      // example, 2^53+1 and 2^53 would otherwise compare equal.
      if (a.kind == ConstValue::Int && b.kind == ConstValue::Int)
        r = o == "="    ? a.i == b.i
            : o == "<>" ? a.i != b.i
            : o == "<"  ? a.i < b.i
            : o == ">"  ? a.i > b.i
            : o == "<=" ? a.i <= b.i
                        : a.i >= b.i;
      a = {ConstValue::Int, r, 0, ""};
      return true;
    }
    if (a.kind == ConstValue::Float || b.kind == ConstValue::Float) return FloatOp(o, a, b);
    return IntOp(o, a, b.i);
  }

  bool StringOp(const std::string& o, ConstValue& a, const ConstValue& b) {
    if (a.kind != ConstValue::Str || b.kind != ConstValue::Str)
      return Fail("A string cannot be combined with a number");
    if (o == "+") {
      a.s += b.s;
      return true;
    }
    if (o == "=" || o == "<>") {
      a = {ConstValue::Int, (a.s == b.s) == (o == "="), 0, ""};
      return true;
    }
    // Ordering compares the strings' bytes through std::string::compare. An operator that is not a
    // comparison then fails.
    int c = a.s.compare(b.s);
    bool r = o == "<" ? c < 0 : o == ">" ? c > 0 : o == "<=" ? c <= 0 : o == ">=" ? c >= 0 : false;
    if (o != "<" && o != ">" && o != "<=" && o != ">=")
      return Fail("Operator '" + o + "' cannot be used with strings");
    a = {ConstValue::Int, r, 0, ""};
    return true;
  }

  bool FloatOp(const std::string& o, ConstValue& a, const ConstValue& b) {
    double x = Num(a), y = Num(b);
    if (o == "+")
      x += y;
    else if (o == "-")
      x -= y;
    else if (o == "*")
      x *= y;
    else if (o == "/")
      x /= y;
    else
      return Fail("Operator '" + o + "' needs integers");
    a = {ConstValue::Float, 0, x, ""};
    return true;
  }

  bool IntOp(const std::string& o, ConstValue& a, int64_t y) {
    // Addition, subtraction and multiplication use unsigned values, so they wrap modulo 2^64
    // instead of overflowing.
    uint64_t x = static_cast<uint64_t>(a.i), uy = static_cast<uint64_t>(y);
    if ((o == "/" || o == "%") && y == 0) return Fail("Division by zero");
    // INT64_MIN / -1 stays INT64_MIN, and any value % -1 gives 0. A shift count of 64 or more, or
    // a negative count, gives 0 for '<<' and the sign fill for '>>', so -8 >> 70 gives -1. '!' is
    // bitwise xor. Any other operator leaves a unchanged.
    if (o == "+")
      x += uy;
    else if (o == "-")
      x -= uy;
    else if (o == "*")
      x *= uy;
    else if (o == "/")
      x = a.i == INT64_MIN && y == -1 ? x : static_cast<uint64_t>(a.i / y);
    else if (o == "%")
      x = y == -1 ? 0 : static_cast<uint64_t>(a.i % y);
    else if (o == "&")
      x &= uy;
    else if (o == "|")
      x |= uy;
    else if (o == "!")
      x ^= uy;
    else if (o == "<<")
      x = y >= 64 || y < 0 ? 0 : x << y;
    else if (o == ">>")
      x = static_cast<uint64_t>(y >= 64 || y < 0 ? (a.i < 0 ? -1 : 0) : a.i >> y);
    a.i = static_cast<int64_t>(x);
    return true;
  }
};

}  // namespace

// On success pos points just past the expression. On failure the message and its position are
// copied out.
bool EvalConstExpression(const Tokens& t, size_t& pos, const ConstContext& ctx, ConstValue& out,
                         std::string& error, size_t& errorAt) {
  ConstEval e(t, pos, ctx);
  if (e.Expression(1, out)) return true;
  error = e.error;
  errorAt = e.errorAt;
  return false;
}

}  // namespace kl
