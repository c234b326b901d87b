#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "body_cache.h"
#include "program.h"
#include "values.h"

namespace kl {

class LineCounts;

/// The procedures' frames, in chunks that never move: a reference into a frame stays valid
/// while the calls below it take more room. It starts small, as most programs never nest
/// deeply, and each new chunk is twice the size of the one before.
class FrameStack {
 public:
  struct Mark {
    size_t chunk, top;
  };
  Mark Top() const { return {chunk_, top_}; }
  /// `n` adjacent slots above the top, holding whatever they held before.
  Slot* Push(size_t n) {
    if (top_ + n > size_) NextChunk(n);
    Slot* frame = slots_ + top_;
    top_ += n;
    return frame;
  }
  void PopTo(Mark m) {
    if (m.chunk != chunk_) Enter(m.chunk);
    top_ = m.top;
  }

 private:
  static constexpr size_t kFirstChunk = 64;
  struct Chunk {
    std::unique_ptr<Slot[]> slots;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  size_t chunk_ = 0, top_ = 0;
  Slot* slots_ = nullptr;  // of the chunk in use
  size_t size_ = 0;

  void NextChunk(size_t n);
  void Enter(size_t chunk);
};

/// Runs one checked program. Its whole state lives here; the library functions
/// reach it through the reference they are given.
class Interpreter {
 public:
  /// `bodyBudget`: the bytes of the procedure bodies decoded on their call that are kept.
  Interpreter(const Program& program, std::vector<std::string> args,
              size_t bodyBudget = BodyCache::kBudget);
  ~Interpreter();

  /// Runs the program; returns 0 when its main code runs to its end. `End` and runtime
  /// errors end the process itself with the program's exit code (3 after a runtime error
  /// without a handler, 1 after one with a handler), without unwinding: a first C++
  /// exception in a static binary costs milliseconds.
  int Run();

  // ---- For the library functions ----
  /// Stops the program with a runtime error at the current statement.
  [[noreturn]] void Raise(const std::string& message);
  /// Program output to standard output, buffered until a line ends, FlushOutput() or the end.
  void Write(const std::string& text);
  void FlushOutput();
  /// Resets a slot to the empty value of `t` (a structure gets fresh fields).
  void InitSlot(Slot& s, Type t) const;
  /// The variable slot that holds the list, array or map a CollectionRef names.
  Slot* Collection(const Expr* ref);
  /// Calls a procedure without parameters by address; raises "Invalid procedure address".
  void CallAddress(int64_t address, Slot& ret);

  struct MemoryBlock {
    std::vector<uint8_t> bytes;
    bool live = false;
  };
  std::vector<MemoryBlock> memory;
  /// Checked access to `size` bytes at pointer `ptr`; raises "Invalid memory access".
  uint8_t* Access(int64_t ptr, int64_t size);

  struct OpenFile {
    FILE* fp = nullptr;
    int fd = -1;
    bool descriptor = false;
  };
  std::map<int64_t, OpenFile> files;
  int64_t nextFileNumber = 1000000;

  std::mt19937_64 rng;
  std::vector<std::string> params;
  size_t nextParam = 0;
  int64_t errorHandler = 0;
  std::string errorMessage, errorFile;
  int64_t errorLine = 0;
  const Program& program;
  LineCounts* lineCounts = nullptr;  // set when the run counts lines (its tree has probes)

 private:
  enum class Flow { Next, Break, Continue, Return };

  std::vector<Slot> globals_;
  FrameStack stack_;
  Slot* locals_ = nullptr;
  int depth_ = 0;
  int breakLevels_ = 0;
  const Stmt* cur_ = nullptr;
  Slot ret_;
  size_t dataPos_ = 0;
  std::string out_;
  std::vector<Slot> argPool_;
  size_t argTop_ = 0;
  BodyCache bodies_;

  int handlerRuns_ = 0;

  void RunMain();
  template <typename F>
  void Guarded(F run);
  [[noreturn]] void OutOfMemory();
  [[noreturn]] void AfterError();
  [[noreturn]] void Finish(int code);
  void CloseFiles();
  void StartGlobals();
  Flow Exec(const Block& b);
  Flow ExecOne(const Stmt* s);
  void CallStatement(const Expr* e);
  void AppendString(const Stmt* s);
  void Update(const Stmt* s);
  void SetReturnValue(const Expr* v);
  void NewCollection(const Stmt* s);
  Flow WhileLoop(const Stmt* s);
  Flow RepeatLoop(const Stmt* s);
  Flow ForInt(const Stmt* s);
  Flow ForFloat(const Stmt* s);
  Flow ForEach(const Stmt* s);
  Flow LoopBody(const Block& b, bool& stop);
  Flow Select(const Stmt* s);
  void Assign(const Expr* target, const Expr* value);
  void Declare(const Stmt* s);
  void Dim(const Stmt* s);
  void Read(const Stmt* s);
  void Debug(const Stmt* s);

  // Operands that are variables or constants are read here, without a call of EvalI/EvalF.
  [[gnu::always_inline]] int64_t OpI(const Expr* e) {
    switch (e->kind) {
      case ExprKind::Local: return locals_[e->slot].i;
      case ExprKind::IntLit: return e->ival;
      case ExprKind::Global: return globals_[e->slot].i;
      default: return EvalI(e);
    }
  }
  [[gnu::always_inline]] double OpF(const Expr* e) {
    switch (e->kind) {
      case ExprKind::Local: return locals_[e->slot].d;
      case ExprKind::FloatLit: return e->fval;
      case ExprKind::Global: return globals_[e->slot].d;
      default:
        if (e->kind >= ExprKind::FAddLK && e->kind <= ExprKind::FDivLL) return FusedF(e);
        return EvalF(e);
    }
  }
  // A float operation on a local and a constant or another local (fused by the checker).
  [[gnu::always_inline]] double FusedF(const Expr* e) {
    double a = locals_[e->slot].d;
    switch (e->kind) {
      case ExprKind::FAddLK: return a + e->fval;
      case ExprKind::FSubLK: return a - e->fval;
      case ExprKind::FMulLK: return a * e->fval;
      case ExprKind::FDivLK: return a / e->fval;
      case ExprKind::FAddLL: return a + locals_[e->ival].d;
      case ExprKind::FSubLL: return a - locals_[e->ival].d;
      case ExprKind::FMulLL: return a * locals_[e->ival].d;
      default: return a / locals_[e->ival].d;
    }
  }

  // Both operands, the left one first: the order a program sees when they have side effects.
  [[gnu::always_inline]] std::pair<int64_t, int64_t> OperandsI(const Expr* e) {
    int64_t a = OpI(e->left);
    return {a, OpI(e->right)};
  }
  [[gnu::always_inline]] std::pair<double, double> OperandsF(const Expr* e) {
    double a = OpF(e->left);
    return {a, OpF(e->right)};
  }

  Slot* Ref(const Expr* e);
  /// The number a place holds; also an element of a list of numbers, which has no Slot.
  Number* NumRef(const Expr* e);
  /// The list a ListCur names, with a current element; raises when there is none.
  ListValue* CurrentListElement(const Expr* e);
  Slot* ArrayElement(const Expr* e);
  int64_t EvalI(const Expr* e);
  double EvalF(const Expr* e);
  std::string EvalS(const Expr* e);
  int64_t CompareS(const Expr* e);
  const Slot& MapElementValue(const Expr* e);
  int64_t BuiltinInt(const Expr* e);
  double BuiltinFloat(const Expr* e);
  std::string BuiltinString(const Expr* e);
  int64_t Divide(const Expr* e);
  void CallProc(int index, const Expr* e, size_t firstArg, Slot& ret);
  // Rare (a decode per procedure, or per drop): out of the way of the calls' path, which the
  // compiler then keeps whole.
  [[gnu::cold]] void LoadBody(size_t proc);
  void CallPointer(const Expr* e, Slot& ret);
  void CallBuiltin(const Expr* e, Slot& ret);
  void StoreArg(Slot& dst, const Expr* arg, Type type);
};

/// `v` with exactly `decimals` (0 to 30) decimals; halves round away from zero.
std::string FixedDecimals(double v, int64_t decimals);
/// The decimal number at the start of `t` as ValD reads it (0 when there is none).
double ParseDecimal(const std::string& t);
/// Text of a float as Str/StrD print it: no trailing zeros.
std::string FormatFloat(double v);

}  // namespace kl
