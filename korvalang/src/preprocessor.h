#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include <memory>
#include <optional>

#include "const_expressions.h"
#include "diagnostics.h"
#include "lexer.h"
#include "source_files.h"
#include "source_table.h"
#include "token.h"

namespace kl {

struct CompileOptions {
  bool unicode = false;
  bool thread = false;
  bool debugger = false;
  bool operator==(const CompileOptions&) const = default;
};

/// Kinds for Defined(); the values of #KL_Constant etc.
enum DefinedKind {
  kKindConstant = 1,
  kKindVariable = 2,
  kKindProcedure = 3,
  kKindStructure = 4,
  kKindPrototype = 5
};

constexpr int kCompilerVersion = 100;

struct MacroDefinition {
  std::vector<std::string> params;
  std::vector<Tokens> defaults;
  Tokens body;
  bool hasParams = false;
};

/// What the preprocessor knows between two statements outside any block: the macros, the
/// constants and the names Defined() sees.
struct PreprocessorState {
  std::map<std::string, MacroDefinition> macros;
  std::map<std::string, ConstValue> constants;
  std::set<std::string> defined[6];
};

/// Turns the main source (after the residents) into one flat statement stream:
/// includes read, macros expanded, compile-time conditions decided and constants
/// replaced by their values. Errors go to `diags` with their places.
class Preprocessor {
 public:
  Preprocessor(SourceProvider& files, SourceTable& table, Names& names, Diagnostics& diags,
               const CompileOptions& options);
  /// A preprocessor that goes on from `known`, the state of another at its pause, over a table
  /// and names that go on from that one's; see GoOn().
  Preprocessor(SourceProvider& files, SourceTable& table, Names& names, Diagnostics& diags,
               const CompileOptions& options, PreprocessorState known);

  /// Stacks the main source and the residents; false when the main source cannot be read.
  bool begin(const std::vector<std::string>& residents, const std::string& mainFile,
             const std::string& includePath);
  /// Appends the tokens of the next statement for the parser (directives and macros are
  /// dealt with here); at the end of the input, the End token, and returns false. Only the
  /// statement being made is held, never the whole stream.
  bool Next(Tokens& out);

  /// Where a pause left the main source: the start of the line of its first include statement
  /// in its decoded text.
  struct Pause {
    size_t offset = 0;
    int line = 0;
    std::string text;  // the decoded main source before `offset`
  };
  /// Makes Next() end as at the end of the input before the first include statement
  /// (IncludeFile, XIncludeFile, IncludePath) when it is a statement of the main source of its
  /// own line, outside any condition, procedure and macro, and the main source's own path has
  /// not been asked for (#KL_Compiler_File) before it: everything read up to there depends on
  /// the bytes of the residents and of the main source up to that line, and on the options
  /// only. Without such a statement, nothing changes.
  void PauseBeforeInclude() { pauseWanted_ = true; }
  /// The place of the pause; nothing when Next() has not paused.
  std::optional<Pause> Paused() const { return paused_; }
  const PreprocessorState& Known() const { return known_; }
  /// Goes on after a pause of the preprocessor this one was made from, in the decoded text
  /// `mainText` of a main source whose text up to `at` is the one read before the pause.
  void GoOn(std::string mainText, Pause at, const std::string& mainFile,
            const std::string& includePath);

 private:
  using Macro = MacroDefinition;
  struct Source {
    std::unique_ptr<Lexer> lexer;  // a file, lexed as it is read
    int leadLine = 0;              // main-source line its tokens record (-1: their own)
    Tokens toks;                   // else: the rest of a macro expansion
    size_t pos = 0;
  };
  struct Condition {
    bool active;  // this branch is taken
    bool taken;   // some branch of this CompilerIf was taken
    bool parentActive;
    Pos pos;
  };

  SourceProvider& files_;
  SourceTable& table_;
  Names& names_;
  Diagnostics& diags_;
  CompileOptions options_;
  std::vector<Source> stack_;
  std::vector<Condition> conditions_;
  PreprocessorState known_;
  std::set<std::string> localVariables_;  // of the procedure being read
  std::set<std::string> onceFiles_;
  std::string includePath_;
  std::string initialIncludePath_;  // of the request; `IncludePath ""` returns to it
  std::string currentProcedure_;
  bool inEnumeration_ = false;
  int64_t enumNext_ = 0, enumStep_ = 1;
  ConstContext ctx_;
  Tokens statement_;
  bool finished_ = false;
  Pause statementStart_;           // of the statement last read from the main source
  bool statementOwnLine_ = false;  // it starts a line of the main source
  bool pauseWanted_ = false;
  mutable bool mainPathAsked_ = false;  // #KL_Compiler_File of the main source was evaluated
  std::optional<Pause> paused_;

  void BindContext();
  bool PauseAt(const Tokens& st);
  void Error(const Token& at, const std::string& message);
  bool LoadFile(const std::string& path, const Token* includer, bool isMain);
  bool NextStatement(Tokens& st);
  void Finish(Tokens& out);
  bool Active() const { return conditions_.empty() || conditions_.back().active; }
  void SkipInactive(const Tokens& st);
  void DefineMacro(const Tokens& head);
  bool ExpandMacros(Tokens& st);
  bool ExpandOne(Tokens& st, size_t i, const Macro& m);
  bool MacroArguments(const Tokens& st, size_t& end, const Token& use, const Macro& m,
                      std::vector<Tokens>& args);
  void Handle(Tokens& st, Tokens& out);
  bool ReportBadToken(const Tokens& st);
  bool Directive(Tokens& st);
  void CompilerIf(Tokens& st);
  void Include(Tokens& st, bool once);
  void IncludePath(Tokens& st);
  void DefineConstant(Tokens& st, size_t at, bool enumerated);
  void Enumeration(Tokens& st, size_t pos);
  void EnumerationMember(Tokens& st);
  bool EvalAt(Tokens& st, size_t& pos, ConstValue& v);
  bool EvalToEnd(Tokens& st, size_t pos, ConstValue& v);
  void Emit(Tokens& st, Tokens& out);
  void Track(const Tokens& st);
  void TrackVariables(const Tokens& st);
  bool ConstantValue(const Token& name, ConstValue& out) const;
  std::string ResolveInclude(const std::string& name) const;
};

}  // namespace kl
