/*
 * Turns source text into tokens one at a time. Next calls Step until some step has pushed a token.
 * Step looks at the next character and hands off to a reader for line ends, names, numbers,
 * strings, characters or operators, and each successful reader ends in Push. Push fills the single
 * reused token made_ and interns its text. The state carried from token to token lives in the
 * lexer: the line, whether space came before, and the last token's kind for AfterOperand. Forget
 * rebases the text before each token.
 */
#include "lexer.h"

#include <cctype>
#include <cstdlib>

namespace kl {

// Each byte is cast to unsigned char first, since std::tolower on a negative char value is
// undefined; the classifiers below do the same.
std::string ToLower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A spot that starts no token becomes a Bad token carrying the message, and lexing goes
// on after it: whether it is an error depends on whether its statement is compiled.
Token Lexer::Next() {
  Forget();
  have_ = false;
  while (!have_) {
    if (pos_ >= s_.size()) {
      // The first time the text runs out, an Eos with text "\n" closes the last line even when the
      // source has no final line end; ended_ then makes every later call give End.
      Push(ended_ ? Tok::End : Tok::Eos, ended_ ? "" : "\n");
      ended_ = true;
      break;
    }
    if (Step()) continue;
    Push(Tok::Bad, error_);
    // The offending character is skipped so the next call makes progress, but a line end is kept
    // so its Eos still comes. An unterminated string has already moved to the line end or the end
    // of the text, so nothing is skipped for it.
    if (pos_ < s_.size() && Peek() != '\n' && Peek() != '\r') ++pos_;
  }
  return made_;
}

// Lets the text before the last character read go (AtLineStart looks at it) once it is the
// larger part: each byte is moved a few times at most.
void Lexer::Forget() {
  constexpr size_t kKeptAtLeast = 1 << 20;
  if (keepText_ || pos_ < kKeptAtLeast || pos_ < s_.size() / 2) return;
  // One byte before pos_ is kept for AtLineStart. With a 4,000,000-byte text and pos_ at
  // 2,000,000, n is 1,999,999, s_ keeps 2,000,001 bytes, pos_ becomes 1 and Offset still gives
  // 2,000,000.
  size_t n = pos_ - 1;
  s_ = s_.substr(n);
  forgotten_ += n;
  pos_ -= n;
}

Token& Lexer::Push(Tok kind, std::string_view text) {
  Token& t = made_;
  t = Token{};
  t.kind = kind;
  t.textPtr = names_->Intern(text);
  t.keyPtr = t.textPtr;
  // Names and constants also get a lowercase key; when lowercasing changes nothing, key and text
  // share one interned pointer.
  if (kind == Tok::Ident || kind == Tok::Const) {
    lower_.assign(text);
    for (char& c : lower_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower_ != text) t.keyPtr = names_->Intern(lower_);
  }
  t.file = file_;
  t.line = line_;
  t.spaceBefore = space_;
  space_ = false;
  have_ = true;
  lastKind_ = kind;
  lastWasClose_ = kind == Tok::Op && text == ")";
  return t;
}

// The previous token ends an operand, so `%` and `.` are operators there.
bool Lexer::AfterOperand() const {
  return lastKind_ == Tok::Ident || lastKind_ == Tok::Int || lastKind_ == Tok::Float ||
         lastKind_ == Tok::Str || lastKind_ == Tok::Const || lastWasClose_;
}

bool Lexer::Step() {
  char c = Peek();
  if (c == '\r' || c == '\n') return LineEnd(c);
  if (c == ' ' || c == '\t') {
    ++pos_;
    space_ = true;
    return true;
  }
  if (c == ';') {
    while (pos_ < s_.size() && Peek() != '\n' && Peek() != '\r') ++pos_;
    return true;
  }
  if (c == ':') {
    ++pos_;
    Push(Tok::Eos, ":");
    return true;
  }
  if (IsIdentStart(c)) return Ident(Tok::Ident, pos_);
  if (c == '#' && IsIdentStart(Peek(1))) return Ident(Tok::Const, ++pos_);
  if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)) && !AfterOperand())) return Number();
  if (c == '$' && std::isxdigit(static_cast<unsigned char>(Peek(1)))) return Radix(16);
  // After an operand `%` is modulo: `x%10` is x, %, 10, while `= %10` is the binary literal with
  // value 2.
  if (c == '%' && (Peek(1) == '0' || Peek(1) == '1') && !AfterOperand()) return Radix(2);
  if (c == '"') return String();
  if (c == '\'') return Character();
  return Op();
}

bool Lexer::LineEnd(char c) {
  ++pos_;
  if (c == '\r' && Peek() == '\n') ++pos_;
  Push(Tok::Eos, "\n");
  ++line_;
  return true;
}

bool Lexer::Ident(Tok kind, size_t start) {
  while (IsIdentChar(Peek())) ++pos_;
  if (Peek() == '$') ++pos_;
  Push(kind, std::string_view(s_).substr(start, pos_ - start));
  return true;
}

bool Lexer::Number() {
  size_t start = pos_;
  bool isFloat = false;
  while (IsDigit(Peek())) ++pos_;
  if (Peek() == '.' && IsDigit(Peek(1))) {
    isFloat = true;
    ++pos_;
    while (IsDigit(Peek())) ++pos_;
  }
  // An exponent needs a digit after the 'e' or after its sign; otherwise `2e` is the Int 2
  // followed by the name e. The pos_ += 2 steps over the 'e' and that digit or sign.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
    isFloat = true;
    pos_ += 2;
    while (IsDigit(Peek())) ++pos_;
  }
  std::string_view text = std::string_view(s_).substr(start, pos_ - start);
  if (isFloat) {
    Token& t = Push(Tok::Float, text);
    t.fval = std::strtod(t.Text().c_str(), nullptr);
  } else {
    uint64_t v = 0;
    for (char d : text) v = v * 10 + static_cast<uint64_t>(d - '0');
    Push(Tok::Int, text).ival = static_cast<int64_t>(v);
  }
  return true;
}

bool Lexer::Radix(int base) {
  size_t start = pos_++;
  uint64_t v = 0;
  while (true) {
    char d = Peek();
    // Non-hex characters get 99, so every base stops there, and digits at or above the base stop
    // too: `%102` reads `%10` with value 2 and leaves 2 for the next token.
    int digit = IsDigit(d)                                     ? d - '0'
                : std::isxdigit(static_cast<unsigned char>(d)) ? (std::tolower(d) - 'a' + 10)
                                                               : 99;
    if (digit >= base) break;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    ++pos_;
  }
  Push(Tok::Int, std::string_view(s_).substr(start, pos_ - start)).ival = static_cast<int64_t>(v);
  return true;
}

bool Lexer::String() {
  size_t start = ++pos_;
  while (pos_ < s_.size() && Peek() != '"' && Peek() != '\n' && Peek() != '\r') ++pos_;
  if (Peek() != '"') {
    error_ = "String not terminated";
    return false;
  }
  Push(Tok::Str, std::string_view(s_).substr(start, pos_ - start));
  ++pos_;
  return true;
}

// 'A' has the value of the character's code point (UTF-8 decoded).
bool Lexer::Character() {
  size_t start = ++pos_;
  while (pos_ < s_.size() && Peek() != '\'' && Peek() != '\n' && Peek() != '\r') ++pos_;
  if (Peek() != '\'' || pos_ == start) {
    error_ = "Character constant not terminated";
    return false;
  }
  std::string body = s_.substr(start, pos_ - start);
  ++pos_;
  auto u = [&](size_t i) { return static_cast<unsigned char>(body[i]); };
  int64_t v = u(0);
  // The lead byte tells how many continuation bytes follow. For 'é' (C3 A9), extra is 1, v becomes
  // 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 233. With an ASCII first byte only that byte counts,
  // so 'AB' is 65.
  size_t extra = v >= 0xF0 ? 3 : v >= 0xE0 ? 2 : v >= 0xC0 ? 1 : 0;
  if (extra) {
    v &= 0x3F >> extra;
    for (size_t i = 1; i <= extra && i < body.size(); ++i) v = (v << 6) | (u(i) & 0x3F);
  }
  Push(Tok::Int, "'" + body + "'").ival = v;
  return true;
}

bool Lexer::Op() {
  // Pairs are tried before single characters so `<=` is not read as `<` then `=`; `=<` and `=>`
  // become `<=` and `>=`.
  static const char* twoChar[] = {"<>", "<=", ">=", "<<", ">>", "=<", "=>"};
  for (const char* t : twoChar) {
    if (Peek() == t[0] && Peek(1) == t[1]) {
      std::string text = t;
      if (text == "=<") text = "<=";
      if (text == "=>") text = ">=";
      pos_ += 2;
      Push(Tok::Op, text);
      return true;
    }
  }
  static const std::string single = "+-*/%&|!~=<>(),.\\@[]{}?";
  char c = Peek();
  if (single.find(c) == std::string::npos || c == '\0') {
    unsigned char b = static_cast<unsigned char>(c);
    error_ = b < 32 || b > 126 ? "Unexpected character (byte " + std::to_string(b) + ")"
                               : std::string("Unexpected character '") + c + "'";
    return false;
  }
  ++pos_;
  Push(Tok::Op, std::string_view(&s_[pos_ - 1], 1));
  return true;
}

}  // namespace kl
