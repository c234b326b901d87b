#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kl {

enum class Tok : uint8_t { End, Eos, Ident, Const, Int, Float, Str, Op, Bad };

/// One lexical token with the place it comes from. For tokens produced by a
/// macro expansion, `line` is the line where the macro was used.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier/constant as written, operator, string contents
  std::string key;   // lower-cased identifier or constant name
  int64_t ival = 0;
  double fval = 0;
  int file = 0;  // index into the program's source file table
  int line = 0;
  int mainLine = 0;   // line of the main source that leads here
  int macroLine = 0;  // line of the outermost macro use, 0 when not from a macro
  uint8_t depth = 0;  // macro expansion depth
  bool spaceBefore = false;

  bool is(Tok k, const char* t) const { return kind == k && key == t; }
  bool isOp(const char* t) const { return kind == Tok::Op && text == t; }
  bool isWord(const char* w) const { return kind == Tok::Ident && key == w; }
};

using Tokens = std::vector<Token>;

}  // namespace kl
