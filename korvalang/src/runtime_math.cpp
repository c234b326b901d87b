// Math functions. `n` arguments keep integers exact; the result is a float when
// any of them is a float.
#include <algorithm>
#include <cmath>

#include "builtins.h"
#include "interpreter.h"

namespace kl {
namespace {

// Bit k of the call's ival is set when argument k arrived as a float, so that argument must be
// read from the d field rather than i.
bool IsFloat(const Expr* c, int k) { return (c->ival >> k) & 1; }
// Reads argument k as a double from whichever field holds it; with ival 0b10, argument 1 comes
// from a[1].d and argument 0 is converted from a[0].i.
double Num(Slot* a, const Expr* c, int k) {
  return IsFloat(c, k) ? a[k].d : static_cast<double>(a[k].i);
}

template <double (*F)(double)>
void Unary(Interpreter&, Slot* a, int, Slot& r, const Expr*) {
  r.d = F(a[0].d);
}

// Any set bit means a float argument, so both are compared as doubles into r.d and min(3, 2.5)
// gives 2.5; with no bits set the int64 values are compared exactly.
void MinMax(Slot* a, Slot& r, const Expr* c, bool max) {
  if (c->ival) {
    double x = Num(a, c, 0), y = Num(a, c, 1);
    r.d = max ? std::max(x, y) : std::min(x, y);
  } else {
    r.i = max ? std::max(a[0].i, a[1].i) : std::min(a[0].i, a[1].i);
  }
}

}  // namespace

void AddMathFunctions(BuiltinTable& t) {
  t.push_back({"abs", 'n', "n", [](Interpreter&, Slot* a, int, Slot& r, const Expr* c) {
                 // The integer branch negates through uint64_t so the arithmetic is defined for
                 // every value, INT64_MIN included.
                 if (IsFloat(c, 0))
                   r.d = std::fabs(a[0].d);
                 else
                   r.i = a[0].i < 0 ? static_cast<int64_t>(0ULL - static_cast<uint64_t>(a[0].i))
                                    : a[0].i;
               }});
  t.push_back({"sign", 'i', "n", [](Interpreter&, Slot* a, int, Slot& r, const Expr* c) {
                 double v = Num(a, c, 0);
                 // The result is always an integer; a NaN fails both comparisons and gives 0.
                 r.i = v > 0 ? 1 : v < 0 ? -1 : 0;
               }});
  t.push_back({"sqr", 'd', "d", Unary<std::sqrt>});
  t.push_back({"pow", 'd', "dd", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.d = std::pow(a[0].d, a[1].d);
               }});
  t.push_back({"mod", 'd', "dd", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.d = std::fmod(a[0].d, a[1].d);
               }});
  t.push_back({"int", 'i', "d", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 double v = std::trunc(a[0].d);
                 // NaN maps to 0 and values beyond ±9.2e18 clamp to the int64 limits, so the cast
                 // only sees values in range; -3.7 truncates to -3.
                 r.i = std::isnan(v)  ? 0
                       : v >= 9.2e18  ? INT64_MAX
                       : v <= -9.2e18 ? INT64_MIN
                                      : static_cast<int64_t>(v);
               }});
  t.push_back(
      {"round", 'd', "d|i", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
         // Without a second argument mode is 0; 1 floors, 2 ceils, and any other value rounds
         // halves away from zero, so round(-2.5) gives -3.
         int64_t mode = n > 1 ? a[1].i : 0;
         r.d = mode == 1 ? std::floor(a[0].d) : mode == 2 ? std::ceil(a[0].d) : std::round(a[0].d);
       }});
  t.push_back({"sin", 'd', "d", Unary<std::sin>});
  t.push_back({"cos", 'd', "d", Unary<std::cos>});
  t.push_back({"tan", 'd', "d", Unary<std::tan>});
  t.push_back({"log", 'd', "d", Unary<std::log>});
  t.push_back({"log10", 'd', "d", Unary<std::log10>});
  t.push_back({"exp", 'd', "d", Unary<std::exp>});
  t.push_back({"min", 'n', "nn",
               [](Interpreter&, Slot* a, int, Slot& r, const Expr* c) { MinMax(a, r, c, false); }});
  t.push_back({"max", 'n', "nn",
               [](Interpreter&, Slot* a, int, Slot& r, const Expr* c) { MinMax(a, r, c, true); }});
  t.push_back({"random", 'i', "i|i", [](Interpreter& rt, Slot* a, int n, Slot& r, const Expr*) {
                 int64_t hi = a[0].i, lo = n > 1 ? a[1].i : 0;
                 if (lo > hi) std::swap(lo, hi);
                 // The span is taken in uint64_t so hi - lo cannot overflow; random(10, 5) swaps
                 // to lo=5 with span 5 and returns 5 plus rng() % 6. When the bounds cover all of
                 // int64, span+1 would wrap to 0, so the raw value is used.
                 uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
                 uint64_t v = span == UINT64_MAX ? rt.rng() : rt.rng() % (span + 1);
                 r.i = static_cast<int64_t>(static_cast<uint64_t>(lo) + v);
               }});
  t.push_back({"randomseed", 'v', "i", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // Negative seeds are reinterpreted as their uint64_t bit pattern.
                 rt.rng.seed(static_cast<uint64_t>(a[0].i));
               }});
}

}  // namespace kl
