// String functions: lengths and positions count code points.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "builtins.h"
#include "interpreter.h"
#include "utf8.h"

namespace kl {
namespace {

// The 2^28 limit applies to lengths requested from space, lset and rset; larger requests raise Out
// of memory.
constexpr int64_t kMaxStringLength = int64_t(1) << 28;

// Start and count are 0-based code-point numbers, a negative start counts as 0, and a negative
// count means to the end. The second ByteOffset runs on the tail, so count is taken from start:
// Sub("añb", 1, 1) has a=1 and tail "ñb" of 2 bytes, giving "ñ".
std::string Sub(const std::string& s, int64_t start, int64_t count) {
  if (start < 0) start = 0;
  size_t a = ByteOffset(s, start);
  if (count < 0) return s.substr(a);
  size_t b = a + ByteOffset(s.substr(a), count);
  return s.substr(a, b - a);
}

uint32_t TrimChar(Slot* a, int n) {
  // With no second argument, or an empty one, the trim character is a space; otherwise it is the
  // first code point of that argument.
  if (n < 2 || a[1].s.empty()) return ' ';
  return DecodeUtf8(a[1].s)[0];
}

std::string TrimLeft(const std::string& s, uint32_t c) {
  auto cps = DecodeUtf8(s);
  size_t i = 0;
  while (i < cps.size() && cps[i] == c) ++i;
  return EncodeUtf8(cps, i);
}

std::string TrimRight(const std::string& s, uint32_t c) {
  auto cps = DecodeUtf8(s);
  size_t n = cps.size();
  while (n > 0 && cps[n - 1] == c) --n;
  return EncodeUtf8(cps, 0, n);
}

int64_t Find(const std::string& s, const std::string& what, int64_t start) {
  // Positions are 1-based code points, and a start below 1 counts as 1. Find("añañ", "ñ", 3)
  // searches from byte 3, matches at byte 4, and CodePointCount("aña") + 1 gives 4.
  if (what.empty() || start < 1) start = std::max<int64_t>(start, 1);
  // An empty search text never matches, and a miss also returns 0.
  if (what.empty()) return 0;
  size_t from = ByteOffset(s, start - 1);
  size_t at = s.find(what, from);
  return at == std::string::npos ? 0 : CodePointCount(s.substr(0, at)) + 1;
}

std::string Radix(uint64_t v, int shift, const char* digits) {
  if (v == 0) return "0";
  std::string r;
  // shift is the bit width of one digit, so only power-of-two bases work. Digits are prepended
  // from the low end: 255 gives 'F' and then 'F'.
  uint64_t mask = (1u << shift) - 1;
  while (v) {
    r.insert(r.begin(), digits[v & mask]);
    v >>= shift;
  }
  return r;
}

int64_t ParseInt(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  // Hexadecimal with '$' and binary with '%' are read as unsigned, so values above INT64_MAX come
  // back negative.
  if (i < t.size() && t[i] == '$')
    return static_cast<int64_t>(std::strtoull(t.c_str() + i + 1, nullptr, 16));
  if (i < t.size() && t[i] == '%')
    return static_cast<int64_t>(std::strtoull(t.c_str() + i + 1, nullptr, 2));
  double d = ParseDecimal(t);
  long long v = std::strtoll(t.c_str() + i, nullptr, 10);
  // The integer reading wins when it equals the decimal one, or beyond ±9e18 where doubles are too
  // coarse; otherwise the truncated decimal is used, so "1e3" gives 1000 and "1.9" gives 1.
  return std::fabs(d) > 9e18 || d == static_cast<double>(v) ? v : static_cast<int64_t>(d);
}

// Case mapping for ASCII and the Latin-1 letters (U+00C0..U+00FE without the
// multiplication and division signs); other characters stay as they are.
std::string ChangeCase(const std::string& s, bool upper) {
  std::vector<uint32_t> cps = DecodeUtf8(s);
  for (uint32_t& c : cps) {
    // In Latin-1 the paired letters differ by 32 as in ASCII, for example 0xE9 and 0xC9; 0xDF and
    // 0xFF fall outside both ranges and stay unchanged.
    bool lower = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    if (upper && lower) c -= 32;
    if (!upper && capital) c += 32;
  }
  return EncodeUtf8(cps);
}

std::string StrOf(Slot* a, const Expr* call, int k) {
  // This uses the same float bit mask as the math functions: float arguments go through
  // FormatFloat and integers through to_string.
  return (call->ival >> k) & 1 ? FormatFloat(a[k].d) : std::to_string(a[k].i);
}

// The shortest text that reads back as the same number. A whole float keeps ".0", so that it
// cannot be taken for an integer; infinities and NaN read as Str shows them.
std::string ExactText(Slot* a, const Expr* call) {
  // Integers and non-finite floats fall back to the Str form.
  if (!(call->ival & 1) || !std::isfinite(a[0].d)) return StrOf(a, call, 0);
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, a[0].d).ptr;
  std::string exact(text, static_cast<std::size_t>(end - text));
  // A text made only of sign and digits looks like an integer, so 2.0, which to_chars writes as
  // "2", becomes "2.0", while "1e+20" is left alone.
  if (exact.find_first_not_of("-0123456789") == std::string::npos) exact += ".0";
  return exact;
}

}  // namespace

// Only the decimal form is read ([sign] digits [. digits] [e [sign] digits] after blanks);
// strtod alone would also take "nan", "inf" and hexadecimal "0x..." texts.
double ParseDecimal(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  size_t start = i;
  auto digits = [&]() {
    size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > from;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool any = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    any = digits() || any;
  }
  // Without a digit before or after the point, as in "-" or ".", the result is 0.
  if (!any) return 0;
  size_t mantissaEnd = i;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // An 'e' with no digits after it is dropped, so "2e" reads as 2.
    if (!digits()) i = mantissaEnd;
  }
  // Only the accepted part is handed to strtod, so "  -3.5e2xyz" reads "-3.5e2" and gives -350.
  return std::strtod(t.substr(start, i - start).c_str(), nullptr);
}

void AddStringFunctions(BuiltinTable& t) {
  t.push_back({"len", 'i', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.i = CodePointCount(a[0].s);
               }});
  t.push_back({"left", 's', "si", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.s = Sub(a[0].s, 0, std::max<int64_t>(a[1].i, 0));
               }});
  t.push_back({"right", 's', "si", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 // The count is clamped to the text length, so right("abcd", 9) returns all four
                 // code points.
                 int64_t len = CodePointCount(a[0].s), n = std::clamp<int64_t>(a[1].i, 0, len);
                 r.s = Sub(a[0].s, len - n, n);
               }});
  t.push_back({"mid", 's', "si|i", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 // The start is 1-based. With the length omitted the rest of the text is taken,
                 // and mid("abc", 0) clamps to the whole text.
                 r.s = Sub(a[0].s, a[1].i - 1, n > 2 ? std::max<int64_t>(a[2].i, 0) : -1);
               }});
  t.push_back({"findstring", 'i', "ss|i", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 r.i = Find(a[0].s, a[1].s, n > 2 ? a[2].i : 1);
               }});
  t.push_back({"replacestring", 's', "sss", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 const std::string& s = a[0].s;
                 const std::string& what = a[1].s;
                 if (what.empty()) {
                   r.s = s;
                   return;
                 }
                 // Matching is done on bytes from left to right and never overlaps, so replacing
                 // "aa" in "aaa" with "b" gives "ba".
                 for (size_t i = 0; i < s.size();) {
                   if (s.compare(i, what.size(), what) == 0) {
                     r.s += a[2].s;
                     i += what.size();
                   } else
                     r.s += s[i++];
                 }
               }});
  t.push_back({"countstring", 'i', "ss", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.i = 0;
                 if (a[1].s.empty()) return;
                 // Each search resumes after the previous match, so "aa" is counted twice in
                 // "aaaa".
                 for (size_t i = a[0].s.find(a[1].s); i != std::string::npos;
                      i = a[0].s.find(a[1].s, i + a[1].s.size()))
                   ++r.i;
               }});
  t.push_back({"stringfield", 's', "sis", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 const std::string& s = a[0].s;
                 const std::string& sep = a[2].s;
                 // Fields are 1-based. An index below 1, or more fields asked for than there are
                 // separators, leaves the result empty; with an empty separator only field 1, the
                 // whole text, exists. For ("a,b,c", 2, ",") the result is "b".
                 if (a[1].i < 1) return;
                 size_t start = 0;
                 for (int64_t k = 1; k < a[1].i; ++k) {
                   size_t at = sep.empty() ? std::string::npos : s.find(sep, start);
                   if (at == std::string::npos) return;
                   start = at + sep.size();
                 }
                 size_t end = sep.empty() ? std::string::npos : s.find(sep, start);
                 r.s = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
               }});
  t.push_back({"ucase", 's', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.s = ChangeCase(a[0].s, true);
               }});
  t.push_back({"lcase", 's', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.s = ChangeCase(a[0].s, false);
               }});
  t.push_back({"trim", 's', "s|s", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 r.s = TrimRight(TrimLeft(a[0].s, TrimChar(a, n)), TrimChar(a, n));
               }});
  t.push_back({"ltrim", 's', "s|s", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 r.s = TrimLeft(a[0].s, TrimChar(a, n));
               }});
  t.push_back({"rtrim", 's', "s|s", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 r.s = TrimRight(a[0].s, TrimChar(a, n));
               }});
  t.push_back({"space", 's', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 if (a[0].i > kMaxStringLength) rt.Raise("Out of memory");
                 // A negative count gives an empty string.
                 r.s.assign(static_cast<size_t>(std::max<int64_t>(a[0].i, 0)), ' ');
               }});
  t.push_back({"lset", 's', "si|s", [](Interpreter& rt, Slot* a, int n, Slot& r, const Expr*) {
                 if (a[1].i > kMaxStringLength) rt.Raise("Out of memory");
                 int64_t len = std::max<int64_t>(a[1].i, 0), have = CodePointCount(a[0].s);
                 std::string pad = n > 2 && !a[2].s.empty() ? Sub(a[2].s, 0, 1) : " ";
                 // The text is truncated to len code points and then padded on the right with the
                 // first code point of the pad: lset("ab", 4) gives "ab  ".
                 r.s = Sub(a[0].s, 0, len);
                 for (int64_t k = have; k < len; ++k) r.s += pad;
               }});
  t.push_back({"rset", 's', "si|s", [](Interpreter& rt, Slot* a, int n, Slot& r, const Expr*) {
                 if (a[1].i > kMaxStringLength) rt.Raise("Out of memory");
                 int64_t len = std::max<int64_t>(a[1].i, 0), have = CodePointCount(a[0].s);
                 std::string pad = n > 2 && !a[2].s.empty() ? Sub(a[2].s, 0, 1) : " ";
                 // Padding goes on the left, and a longer text keeps its first len code points:
                 // rset("ab", 4) gives "  ab".
                 for (int64_t k = have; k < len; ++k) r.s += pad;
                 r.s += Sub(a[0].s, 0, len);
               }});
  t.push_back({"reversestring", 's', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 // Reversing code points keeps multibyte characters intact.
                 auto cps = DecodeUtf8(a[0].s);
                 std::reverse(cps.begin(), cps.end());
                 r.s = EncodeUtf8(cps);
               }});
  t.push_back({"str", 's', "n",
               [](Interpreter&, Slot* a, int, Slot& r, const Expr* c) { r.s = StrOf(a, c, 0); }});
  t.push_back({"strf", 's', "d|i", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 // Narrowing to float first shows the value at single precision; a second argument
                 // is passed on to FixedDecimals.
                 r.s = n > 1 ? FixedDecimals(static_cast<float>(a[0].d), a[1].i)
                             : FormatFloat(static_cast<float>(a[0].d));
               }});
  t.push_back({"strexact", 's', "n",
               [](Interpreter&, Slot* a, int, Slot& r, const Expr* c) { r.s = ExactText(a, c); }});
  t.push_back({"strd", 's', "d|i", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
                 r.s = n > 1 ? FixedDecimals(a[0].d, a[1].i) : FormatFloat(a[0].d);
               }});
  t.push_back({"hex", 's', "i", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 // The value is taken as 64-bit unsigned, so hex(-1) gives sixteen F digits.
                 r.s = Radix(static_cast<uint64_t>(a[0].i), 4, "0123456789ABCDEF");
               }});
  t.push_back({"bin", 's', "i", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.s = Radix(static_cast<uint64_t>(a[0].i), 1, "01");
               }});
  t.push_back({"val", 'i', "s",
               [](Interpreter&, Slot* a, int, Slot& r, const Expr*) { r.i = ParseInt(a[0].s); }});
  t.push_back({"vald", 'd', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.d = ParseDecimal(a[0].s);
               }});
  t.push_back({"chr", 's', "i", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 // Code points outside 1..0x10FFFF, 0 included, give an empty string.
                 if (a[0].i > 0 && a[0].i <= 0x10FFFF)
                   AppendUtf8(r.s, static_cast<uint32_t>(a[0].i));
               }});
  t.push_back({"asc", 'i', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 // An empty text gives 0.
                 r.i = a[0].s.empty() ? 0 : DecodeUtf8(a[0].s)[0];
               }});
  t.push_back(
      {"stringbytelength", 'i', "s|i", [](Interpreter&, Slot* a, int n, Slot& r, const Expr*) {
         bool utf8 = n > 1 && a[1].i == 2;
         // UTF-16 needs 2 bytes per code point plus 2 more for each code point above U+FFFF, so
         // "a😀" measures 6. The terminator is not counted.
         r.i = utf8 ? static_cast<int64_t>(a[0].s.size())
                    : 2 * static_cast<int64_t>(DecodeUtf8(a[0].s).size());
         if (!utf8)
           for (uint32_t cp : DecodeUtf8(a[0].s))
             if (cp > 0xFFFF) r.i += 2;
       }});
}

}  // namespace kl
