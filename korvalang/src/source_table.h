/*
 * Maps the file index carried by tokens to paths, and turns a position into a Diagnostic that
 * names the file and both the local and main-file lines.
 */
#pragma once
#include <string>
#include <vector>

#include "ast.h"
#include "diagnostics.h"
#include "token.h"

namespace kl {

/// The files of one program, by the index tokens carry.
struct SourceTable {
  std::vector<std::string> paths;
  int mainFile = -1;

  Diagnostic At(const Pos& p, std::string message) const {
    Diagnostic d;
    // An index outside the table gives an empty file name instead of a failed lookup.
    d.file = p.file >= 0 && p.file < static_cast<int>(paths.size()) ? paths[p.file] : "";
    d.line = p.line;
    d.inMainFile = p.file == mainFile;
    d.mainLine = d.inMainFile ? p.line : p.mainLine;
    d.macroLine = p.macroLine;
    d.message = std::move(message);
    return d;
  }
};

inline Pos PosOf(const Token& t) { return {t.file, t.line, t.mainLine, t.macroLine}; }

}  // namespace kl
