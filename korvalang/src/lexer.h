#pragma once
#include <string>

#include "names.h"
#include "token.h"

namespace kl {

/// Splits decoded source text into tokens, one at a time, so that a file's tokens need
/// not all exist at once. Every line end and `:` becomes an Eos token (text "\n" or ":"),
/// and the text ends with an Eos and then End tokens. A character that starts no token (or
/// an unterminated string) gives a Tok::Bad token whose text is the error message; lexing
/// goes on after it.
class Lexer {
 public:
  Lexer(std::string text, int file, Names& names)
      : s_(std::move(text)), file_(file), names_(&names) {}

  /// The next token; End once the text is used up, and End again after that.
  Token Next();

  /// The whole text, for a lexer that keeps it (KeepText).
  std::string_view Text() const { return s_; }
  /// Keeps the text read: otherwise it is let go as lexing goes on (a generated program's
  /// tables are megabytes long).
  void KeepText() { keepText_ = true; }
  /// Where the next token's text begins or the space before it, and its line.
  size_t Offset() const { return forgotten_ + pos_; }
  int Line() const { return line_; }
  /// True at the start of a line: lexing from here needs nothing read before.
  bool AtLineStart() const { return Offset() == 0 || s_[pos_ - 1] == '\n' || s_[pos_ - 1] == '\r'; }
  /// Goes on from `offset`, the start of line `line` of the text.
  void StartAt(size_t offset, int line) {
    pos_ = offset - forgotten_;
    line_ = line;
  }

 private:
  std::string s_;
  int file_;
  Names* names_;
  size_t pos_ = 0;
  size_t forgotten_ = 0;  // bytes let go before s_
  bool keepText_ = false;
  int line_ = 1;
  bool space_ = false;
  bool ended_ = false;
  Token made_;  // the token the last step produced
  bool have_ = false;
  Tok lastKind_ = Tok::Eos;
  bool lastWasClose_ = false;
  std::string error_;
  std::string lower_;  // reused for the keys of names

  char Peek(size_t k = 0) const { return pos_ + k < s_.size() ? s_[pos_ + k] : '\0'; }
  Token& Push(Tok kind, std::string_view text);
  void Forget();
  bool AfterOperand() const;
  bool Step();
  bool LineEnd(char c);
  bool Ident(Tok kind, size_t start);
  bool Number();
  bool Radix(int base);
  bool String();
  bool Character();
  bool Op();
};

std::string ToLower(const std::string& s);

}  // namespace kl
