#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ast.h"
#include "preprocessor.h"
#include "source_table.h"
#include "values.h"

namespace kl {

enum Collection : uint8_t { kScalar = 0, kList = 1, kArray = 2, kMap = 3 };

struct FieldInfo {
  std::string key, text;
  Type type;
};

struct StructInfo {
  std::string key, text;
  std::vector<FieldInfo> fields;
};

/// What a call needs at run time.
struct Signature {
  Type ret;
  std::vector<Type> params;
};

/// What the checker also needs to check a call: a parameter's collection and default value.
struct FrontSignature : Signature {
  std::vector<uint8_t> collections;
  std::vector<Expr*> defaults;
};

struct ProtoInfo {
  std::string key, text;
  Signature sig;
};

/// What a run needs of a procedure; its names and place are in the front end's ProcAst.
struct ProcInfo {
  Signature sig;
  Block* body = nullptr;
  int nLocals = 0;
  std::vector<std::pair<int, Type>> structLocals;  // slots needing a fresh structure per call
  bool defined = false;
  bool holdsObjects = false;   // a parameter or local is a structure, array, list or map
  bool returnsAtOnce = false;  // the body is one ProcedureReturn with a value
};

struct DataValue {
  Type type;
  Expr* value = nullptr;
};

/// The lines of one source file that hold code to run, for line coverage: statements, not
/// comments, blank lines, declarations without an initial value or block ends.
struct ExecutableLines {
  std::string path;        // the file's full path when it was compiled
  std::vector<int> lines;  // ascending
};

constexpr int64_t kProcAddressBase = 0x4B4C000000;
constexpr int64_t kProcAddressStep = 16;

/// The bodies of the procedures of a program loaded from an image (see LoadProgramImage),
/// which are decoded one by one on their first call: a run pays for what it calls. A decoded
/// body is a copy of its part of the image, which stays: it may be dropped and decoded again.
class ProcedureBodies {
 public:
  virtual ~ProcedureBodies() = default;
  /// Decodes and checks the body of defined procedure `proc` and stores it in its ProcInfo;
  /// null when its part of the image does not hold together.
  virtual const Block* Load(size_t proc) = 0;
  /// The bytes that the decoded body of `proc` holds (its nodes, operand lists, blocks, texts).
  virtual size_t Bytes(size_t proc) const = 0;
  /// Frees the decoded body of `proc`, which nothing runs or points into any more; its ProcInfo
  /// has no body until Load decodes it again.
  virtual void Drop(size_t proc) = 0;
};

/// Of a program compiled body by body (see StatementChecker): the procedure bodies written to
/// their sections and freed as soon as they were checked.
class WrittenBodies {
 public:
  /// The section of procedure `proc` when its body was written so, else empty.
  std::string_view Section(size_t proc) const {
    if (proc >= at_.size()) return {};
    return std::string_view(bytes_).substr(at_[proc].first, at_[proc].second);
  }
  void Add(size_t proc, std::string_view section) {
    if (at_.size() <= proc) at_.resize(proc + 1);
    at_[proc] = {bytes_.size(), section.size()};
    bytes_ += section;
  }

  std::vector<std::pair<int, int>> lines;  // their executable lines, as (file, line)

 private:
  std::string bytes_;                          // the sections back to back
  std::vector<std::pair<size_t, size_t>> at_;  // where each procedure's is
};

/// A checked program, ready to run.
struct Program {
  CompileOptions options;
  SourceTable table;
  Ast ast;
  std::vector<ProcInfo> procs;
  std::vector<StructInfo> structs;
  std::vector<ProtoInfo> protos;
  std::vector<DataValue> data;
  int nGlobals = 0;
  std::vector<std::pair<int, Type>> structGlobals;
  std::vector<std::pair<int, Expr*>> staticInits;
  std::vector<std::pair<int, Type>> staticStructs;
  // NewList and NewMap statements of the main code: their collections exist before it runs.
  std::vector<const Stmt*> mainCollections;
  std::vector<ExecutableLines> executableLines;  // one per file of `table`
  WrittenBodies written;
  // A program loaded from an image: a defined procedure without a body has it here.
  std::unique_ptr<ProcedureBodies> bodies;
};

}  // namespace kl
