#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "names.h"

namespace kl {

enum class Tok : uint8_t { End, Eos, Ident, Const, Int, Float, Str, Op, Bad };

/// One lexical token with the place it comes from. For tokens produced by a
/// macro expansion, `line` is the line where the macro was used. Its texts live in the
/// compile's Names pool, so a token is cheap to copy.
struct Token {
  const std::string* textPtr =
      &kNoText;  // identifier/constant as written, operator, string contents
  const std::string* keyPtr = &kNoText;  // lower-cased identifier or constant name; else the text
  int64_t ival = 0;
  double fval = 0;
  int file = 0;  // index into the program's source file table
  int line = 0;
  int mainLine = 0;   // line of the main source that leads here
  int macroLine = 0;  // line of the outermost macro use, 0 when not from a macro
  Tok kind = Tok::End;
  uint8_t depth = 0;  // macro expansion depth
  bool spaceBefore = false;

  const std::string& Text() const { return *textPtr; }
  const std::string& Key() const { return *keyPtr; }
  bool Is(Tok k, const char* t) const { return kind == k && Same(Key(), t); }
  bool IsOp(const char* t) const { return kind == Tok::Op && Same(Text(), t); }
  bool IsWord(const char* w) const { return kind == Tok::Ident && Same(Key(), w); }

 private:
  // Most words differ in their first letter: that is tested before the whole text.
  static bool Same(const std::string& s, const char* t) { return s[0] == t[0] && s == t; }
};

using Tokens = std::vector<Token>;

}  // namespace kl
