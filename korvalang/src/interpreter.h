#pragma once
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "program.h"
#include "values.h"

namespace kl {

/// Runs one checked program. Its whole state lives here; the library functions
/// reach it through the reference they are given.
class Interpreter {
 public:
  Interpreter(const Program& program, std::vector<std::string> args);
  ~Interpreter();

  /// Runs the program; returns 0 when its main code runs to its end. `End` and runtime
  /// errors end the process itself with the program's exit code (3 after a runtime error
  /// without a handler, 1 after one with a handler), without unwinding: a first C++
  /// exception in a static binary costs milliseconds.
  int run();

  // ---- For the library functions ----
  /// Stops the program with a runtime error at the current statement.
  [[noreturn]] void raise(const std::string& message);
  /// Program output to standard output, buffered until flushOutput() or the end.
  void write(const std::string& text);
  void flushOutput();
  /// Resets a slot to the empty value of `t` (a structure gets fresh fields).
  void initSlot(Slot& s, Type t) const;
  /// The variable slot that holds the list, array or map a CollectionRef names.
  Slot* collection(const Expr* ref);
  /// Calls a procedure without parameters by address; raises "Invalid procedure address".
  void callAddress(int64_t address, Slot& ret);

  struct MemoryBlock {
    std::vector<uint8_t> bytes;
    bool live = false;
  };
  std::vector<MemoryBlock> memory;
  /// Checked access to `size` bytes at pointer `ptr`; raises "Invalid memory access".
  uint8_t* access(int64_t ptr, int64_t size);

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

 private:
  enum class Flow { Next, Break, Continue, Return };

  static constexpr size_t kMainFrame = SIZE_MAX;  // base_ while the main code runs
  std::vector<Slot> globals_;
  std::vector<Slot> stack_;
  Slot* locals_ = nullptr;
  size_t base_ = 0, top_ = 0;
  int depth_ = 0;
  int breakLevels_ = 0;
  const Stmt* cur_ = nullptr;
  Slot ret_;
  size_t dataPos_ = 0;
  std::string out_;
  std::vector<Slot> argPool_;
  size_t argTop_ = 0;

  int handlerRuns_ = 0;

  void runMain();
  template <typename F>
  void guarded(F run);
  [[noreturn]] void outOfMemory();
  [[noreturn]] void afterError();
  [[noreturn]] void finish(int code);
  void closeFiles();
  void startGlobals();
  Flow exec(const Block& b);
  Flow execOne(const Stmt* s);
  void callStatement(const Expr* e);
  void appendString(const Stmt* s);
  void update(const Stmt* s);
  void setReturnValue(const Expr* v);
  void newCollection(const Stmt* s);
  Flow whileLoop(const Stmt* s);
  Flow repeatLoop(const Stmt* s);
  Flow forInt(const Stmt* s);
  Flow forFloat(const Stmt* s);
  Flow forEach(const Stmt* s);
  Flow loopBody(const Block& b, bool& stop);
  Flow select(const Stmt* s);
  void assign(const Expr* target, const Expr* value);
  void declare(const Stmt* s);
  void dim(const Stmt* s);
  void read(const Stmt* s);
  void debug(const Stmt* s);

  // Operands that are variables or constants are read here, without a call of evalI/evalF.
  [[gnu::always_inline]] int64_t opI(const Expr* e) {
    switch (e->kind) {
      case EK::Local: return locals_[e->slot].i;
      case EK::IntLit: return e->ival;
      case EK::Global: return globals_[e->slot].i;
      default: return evalI(e);
    }
  }
  [[gnu::always_inline]] double opF(const Expr* e) {
    switch (e->kind) {
      case EK::Local: return locals_[e->slot].d;
      case EK::FloatLit: return e->fval;
      case EK::Global: return globals_[e->slot].d;
      default: return evalF(e);
    }
  }

  // Both operands, the left one first: the order a program sees when they have side effects.
  [[gnu::always_inline]] std::pair<int64_t, int64_t> operandsI(const Expr* e) {
    int64_t a = opI(e->a0);
    return {a, opI(e->a1)};
  }
  [[gnu::always_inline]] std::pair<double, double> operandsF(const Expr* e) {
    double a = opF(e->a0);
    return {a, opF(e->a1)};
  }

  Slot* ref(const Expr* e);
  Slot* arrayElement(const Expr* e);
  int64_t evalI(const Expr* e);
  double evalF(const Expr* e);
  std::string evalS(const Expr* e);
  int64_t compareS(const Expr* e);
  const Slot& mapValue(const Expr* e);
  int64_t builtinInt(const Expr* e);
  double builtinFloat(const Expr* e);
  std::string builtinString(const Expr* e);
  int64_t divide(const Expr* e);
  void callProc(int index, const Expr* e, size_t firstArg, Slot& ret);
  void callPointer(const Expr* e, Slot& ret);
  void callBuiltin(const Expr* e, Slot& ret);
  void storeArg(Slot& dst, const Expr* arg, Type type);
};

/// `v` with exactly `decimals` (0 to 30) decimals; halves round away from zero.
std::string FixedDecimals(double v, int64_t decimals);
/// The decimal number at the start of `t` as ValD reads it (0 when there is none).
double ParseDecimal(const std::string& t);
/// Text of a float as Str/StrD print it: no trailing zeros.
std::string FormatFloat(double v);

}  // namespace kl
