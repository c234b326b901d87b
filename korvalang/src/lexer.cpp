#include "lexer.h"

#include <cctype>
#include <cstdlib>

namespace kl {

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
Token Lexer::next() {
  have_ = false;
  while (!have_) {
    if (pos_ >= s_.size()) {
      push(ended_ ? Tok::End : Tok::Eos, ended_ ? "" : "\n");
      ended_ = true;
      break;
    }
    if (step()) continue;
    push(Tok::Bad, error_);
    if (pos_ < s_.size() && peek() != '\n' && peek() != '\r') ++pos_;
  }
  return made_;
}

Token& Lexer::push(Tok kind, std::string_view text) {
  Token& t = made_;
  t = Token{};
  t.kind = kind;
  t.textPtr = names_->intern(text);
  t.keyPtr = t.textPtr;
  if (kind == Tok::Ident || kind == Tok::Const) {
    lower_.assign(text);
    for (char& c : lower_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower_ != text) t.keyPtr = names_->intern(lower_);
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
bool Lexer::afterOperand() const {
  return lastKind_ == Tok::Ident || lastKind_ == Tok::Int || lastKind_ == Tok::Float ||
         lastKind_ == Tok::Str || lastKind_ == Tok::Const || lastWasClose_;
}

bool Lexer::step() {
  char c = peek();
  if (c == '\r' || c == '\n') return lineEnd(c);
  if (c == ' ' || c == '\t') {
    ++pos_;
    space_ = true;
    return true;
  }
  if (c == ';') {
    while (pos_ < s_.size() && peek() != '\n' && peek() != '\r') ++pos_;
    return true;
  }
  if (c == ':') {
    ++pos_;
    push(Tok::Eos, ":");
    return true;
  }
  if (IsIdentStart(c)) return ident(Tok::Ident, pos_);
  if (c == '#' && IsIdentStart(peek(1))) return ident(Tok::Const, ++pos_);
  if (IsDigit(c) || (c == '.' && IsDigit(peek(1)) && !afterOperand())) return number();
  if (c == '$' && std::isxdigit(static_cast<unsigned char>(peek(1)))) return radix(16);
  if (c == '%' && (peek(1) == '0' || peek(1) == '1') && !afterOperand()) return radix(2);
  if (c == '"') return string();
  if (c == '\'') return character();
  return op();
}

bool Lexer::lineEnd(char c) {
  ++pos_;
  if (c == '\r' && peek() == '\n') ++pos_;
  push(Tok::Eos, "\n");
  ++line_;
  return true;
}

bool Lexer::ident(Tok kind, size_t start) {
  while (IsIdentChar(peek())) ++pos_;
  if (peek() == '$') ++pos_;
  push(kind, std::string_view(s_).substr(start, pos_ - start));
  return true;
}

bool Lexer::number() {
  size_t start = pos_;
  bool isFloat = false;
  while (IsDigit(peek())) ++pos_;
  if (peek() == '.' && IsDigit(peek(1))) {
    isFloat = true;
    ++pos_;
    while (IsDigit(peek())) ++pos_;
  }
  if ((peek() == 'e' || peek() == 'E') &&
      (IsDigit(peek(1)) || ((peek(1) == '-' || peek(1) == '+') && IsDigit(peek(2))))) {
    isFloat = true;
    pos_ += 2;
    while (IsDigit(peek())) ++pos_;
  }
  std::string_view text = std::string_view(s_).substr(start, pos_ - start);
  if (isFloat) {
    Token& t = push(Tok::Float, text);
    t.fval = std::strtod(t.text().c_str(), nullptr);
  } else {
    uint64_t v = 0;
    for (char d : text) v = v * 10 + static_cast<uint64_t>(d - '0');
    push(Tok::Int, text).ival = static_cast<int64_t>(v);
  }
  return true;
}

bool Lexer::radix(int base) {
  size_t start = pos_++;
  uint64_t v = 0;
  while (true) {
    char d = peek();
    int digit = IsDigit(d)                                     ? d - '0'
                : std::isxdigit(static_cast<unsigned char>(d)) ? (std::tolower(d) - 'a' + 10)
                                                               : 99;
    if (digit >= base) break;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    ++pos_;
  }
  push(Tok::Int, std::string_view(s_).substr(start, pos_ - start)).ival = static_cast<int64_t>(v);
  return true;
}

bool Lexer::string() {
  size_t start = ++pos_;
  while (pos_ < s_.size() && peek() != '"' && peek() != '\n' && peek() != '\r') ++pos_;
  if (peek() != '"') {
    error_ = "String not terminated";
    return false;
  }
  push(Tok::Str, std::string_view(s_).substr(start, pos_ - start));
  ++pos_;
  return true;
}

// 'A' has the value of the character's code point (UTF-8 decoded).
bool Lexer::character() {
  size_t start = ++pos_;
  while (pos_ < s_.size() && peek() != '\'' && peek() != '\n' && peek() != '\r') ++pos_;
  if (peek() != '\'' || pos_ == start) {
    error_ = "Character constant not terminated";
    return false;
  }
  std::string body = s_.substr(start, pos_ - start);
  ++pos_;
  auto u = [&](size_t i) { return static_cast<unsigned char>(body[i]); };
  int64_t v = u(0);
  size_t extra = v >= 0xF0 ? 3 : v >= 0xE0 ? 2 : v >= 0xC0 ? 1 : 0;
  if (extra) {
    v &= 0x3F >> extra;
    for (size_t i = 1; i <= extra && i < body.size(); ++i) v = (v << 6) | (u(i) & 0x3F);
  }
  push(Tok::Int, "'" + body + "'").ival = v;
  return true;
}

bool Lexer::op() {
  static const char* twoChar[] = {"<>", "<=", ">=", "<<", ">>", "=<", "=>"};
  for (const char* t : twoChar) {
    if (peek() == t[0] && peek(1) == t[1]) {
      std::string text = t;
      if (text == "=<") text = "<=";
      if (text == "=>") text = ">=";
      pos_ += 2;
      push(Tok::Op, text);
      return true;
    }
  }
  static const std::string single = "+-*/%&|!~=<>(),.\\@[]{}?";
  char c = peek();
  if (single.find(c) == std::string::npos || c == '\0') {
    unsigned char b = static_cast<unsigned char>(c);
    error_ = b < 32 || b > 126 ? "Unexpected character (byte " + std::to_string(b) + ")"
                               : std::string("Unexpected character '") + c + "'";
    return false;
  }
  ++pos_;
  push(Tok::Op, std::string_view(&s_[pos_ - 1], 1));
  return true;
}

}  // namespace kl
