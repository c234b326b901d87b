/*
 * A tree-walking interpreter that runs a checked Program: Run guards RunMain, which sizes the
 * globals, sets them up in StartGlobals and executes the main block. ExecOne dispatches each
 * statement, and the loop helpers report Break, Continue and Return through Flow values. EvalI,
 * EvalF and EvalS evaluate expressions by their static type, while Ref and NumRef resolve
 * assignable places. CallProc pushes frames on the FrameStack and decodes bodies on their first
 * call; all calls pass results through the shared ret_ slot. Every runtime error goes through
 * Raise or OutOfMemory into AfterError, which runs the error handler or prints a message, and then
 * ends the process in Finish.
 */
#include "interpreter.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "builtins.h"
#include "line_coverage.h"
#include "program_image.h"

namespace kl {

namespace {
// CallProc raises "Stack overflow" once depth_ reaches this value; it is also the depth bound
// handed to bodies_.
constexpr int kMaxCallDepth = 10000;
// 2^24 = 16777216 elements. Dim rejects a single bound at or above this value, and any total
// element count above it.
constexpr int64_t kMaxArrayElements = int64_t(1) << 24;

// The sum is taken in uint64_t, so overflow wraps modulo 2^64 rather than being signed overflow:
// Add(INT64_MAX, 1) gives INT64_MIN. Sub and Mul below wrap the same way.
inline int64_t Add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t Sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t Mul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// A decimal integer with an optional sign (blanks around it allowed), taken modulo 2^64 as
// RandomSeed takes its argument: every seed a caller may write gives its own sequence, also
// one above the largest signed 64-bit number. False when the text is no such number.
bool SeedFromText(std::string_view text, uint64_t& seed) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks), last = text.find_last_not_of(blanks);
  // Text that is empty or only blanks is rejected here, before text[0] is read.
  if (first == std::string_view::npos) return false;
  text = text.substr(first, last - first + 1);
  // The sign is recorded before it is stripped. A bare "-" leaves the text empty and is rejected
  // just below.
  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  uint64_t v = 0;
  // The unsigned arithmetic wraps, so a number of any length still gives a seed rather than
  // failing.
  for (char c : text) v = v * 10 + static_cast<uint64_t>(c - '0');
  // Negation is taken modulo 2^64: "-1" gives 2^64-1, the same seed as the text
  // "18446744073709551615".
  seed = negative ? 0 - v : v;
  return true;
}
}  // namespace

// printf rounds an exact tie to even (2.5 -> "2"); a value exactly halfway is moved one step
// away from zero first, so halves round away from zero as they do when stored in an integer.
// A result that shows only zeros has no minus sign.
std::string FixedDecimals(double v, int64_t decimals) {
  // The decimal count is clamped to 0..30: -3 is treated as 0 and 50 as 30.
  int d = static_cast<int>(std::clamp<int64_t>(decimals, 0, 30));
  if (!std::isfinite(v)) return FormatFloat(v);
  char buf[400];
  // The value is printed with 40 digits beyond those asked for. The digits past position d then
  // show whether v lies exactly halfway between two results.
  std::snprintf(buf, sizeof buf, "%.*f", d + 40, v);
  std::string exact = buf;
  // This is the index of the first digit past the requested decimals. For "2.5000…" with d = 0, it
  // points at the '5'.
  size_t tie = exact.find('.') + 1 + static_cast<size_t>(d);
  // A '5' followed only by zeros is a tie. The value moves one representable step away from zero,
  // so 2.5 prints as "3" and -2.5 as "-3".
  if (exact[tie] == '5' && exact.find_first_not_of('0', tie + 1) == std::string::npos)
    v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  std::string s = buf;
  // Once only zeros and the point follow the sign, "-0.00" becomes "0.00".
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

// Finite values use 10 fixed decimals, then trailing zeros and a bare point are trimmed: 1.5 gives
// "1.5000000000", then "1.5", and 3.0 gives "3".
std::string FormatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Infinity" : "-Infinity";
  std::string s = FixedDecimals(v, 10);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

Interpreter::Interpreter(const Program& p, std::vector<std::string> args, size_t bodyBudget)
    : params(std::move(args)), program(p), bodies_(p.procs.size(), kMaxCallDepth, bodyBudget) {
  // KORVALANG_SEED makes the random sequence repeatable. A value SeedFromText rejects falls back
  // to the clock, as does no value at all.
  const char* text = std::getenv("KORVALANG_SEED");
  uint64_t seed = 0;
  if (text && SeedFromText(text, seed))
    rng.seed(seed);
  else
    rng.seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  // Block 0 is never live, so a pointer whose upper 32 bits are zero, such as 0, fails in Access.
  memory.emplace_back();  // block 0 is never valid
}

Interpreter::~Interpreter() { CloseFiles(); }

// Written out at every line's end: a program that hangs or is killed keeps the lines it
// printed before, which are what tells where it stopped.
void Interpreter::Write(const std::string& text) {
  // Output is buffered and sent once it holds a newline or exceeds 1 << 16 = 65536 bytes.
  out_ += text;
  if (text.find('\n') != std::string::npos || out_.size() > 1 << 16) FlushOutput();
}

void Interpreter::FlushOutput() {
  // write may accept only part of the buffer, so the loop goes on from `done`. On an error or a
  // zero return it stops, and the unsent rest is cleared with the buffer.
  size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = ::write(1, out_.data() + done, out_.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out_.clear();
}

// The error position is the statement that ExecOne made current. Control never comes back to the
// line after a Raise call, because AfterError ends in Finish. Callers such as Access rely on this.
void Interpreter::Raise(const std::string& message) {
  errorMessage = message;
  errorFile = cur_ ? program.table.paths[cur_->pos.file] : "";
  errorLine = cur_ ? cur_->pos.line : 0;
  AfterError();
}

// Every part of the slot is reset. A struct type gets a fresh StructValue whose fields are set up
// recursively, so nested structs each get their own object.
void Interpreter::InitSlot(Slot& s, Type t) const {
  s.i = 0;
  s.s.clear();
  s.o.reset();
  if (!t.IsStruct()) return;
  auto sv = std::make_shared<StructValue>();
  const StructInfo& info = program.structs[t.id];
  sv->fields.resize(info.fields.size());
  for (size_t k = 0; k < info.fields.size(); ++k) InitSlot(sv->fields[k], info.fields[k].type);
  s.o = std::move(sv);
}

// A pointer packs the block index in its upper 32 bits and a byte offset in its lower 32. For
// example, (3 << 32) | 16 with size 8 needs live block 3 to hold at least 24 bytes.
uint8_t* Interpreter::Access(int64_t ptr, int64_t size) {
  uint64_t block = static_cast<uint64_t>(ptr) >> 32;
  int64_t offset = static_cast<int64_t>(static_cast<uint64_t>(ptr) & 0xFFFFFFFFu);
  if (block == 0 || block >= memory.size() || !memory[block].live || size < 0 ||
      offset + size > static_cast<int64_t>(memory[block].bytes.size()))
    Raise("Invalid memory access");
  return memory[block].bytes.data() + offset;
}

// ---- Running ----

int Interpreter::Run() {
  // Allocation failure anywhere in the program becomes a runtime error. Reaching the return means
  // the main code ended normally; every error path exits inside Finish.
  Guarded([this] { RunMain(); });
  FlushOutput();
  CloseFiles();
  if (lineCounts) lineCounts->Write();
  return 0;
}

void Interpreter::RunMain() {
  // The vector must be sized before locals_ takes its address; resizing it later would move the
  // frame of the main code.
  globals_.resize(static_cast<size_t>(program.nGlobals));
  // The main code's variables are its locals: its frame is the globals.
  locals_ = globals_.data();
  StartGlobals();
  Exec(program.ast.main);
}

// Struct objects are made first, then collections, and static initializers run last, so an
// initializer finds the objects and collections already in place.
void Interpreter::StartGlobals() {
  for (auto& [slot, type] : program.structGlobals) InitSlot(globals_[slot], type);
  for (auto& [slot, type] : program.staticStructs) InitSlot(globals_[slot], type);
  // A test file's main code never runs inside its test program, yet its procedures use the
  // lists and maps it declares.
  for (const Stmt* s : program.mainCollections) NewCollection(s);
  for (auto& [slot, init] : program.staticInits) {
    Slot& g = globals_[slot];
    if (init->type.IsString())
      g.s = EvalS(init);
    else if (init->type.IsFloat())
      g.d = EvalF(init);
    else
      g.i = EvalI(init);
  }
}

// Memory running out somewhere inside the runtime is a runtime error like any other; it
// unwinds the stack as an exception, and may happen again while the error handler runs.
template <typename F>
void Interpreter::Guarded(F run) {
  // A length_error, such as a string grown past its maximum size, is treated like bad_alloc.
  try {
    run();
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  } catch (const std::length_error&) {
    OutOfMemory();
  }
}

// AfterError runs under its own guard, because the handler may run out of memory again. A nested
// failure re-enters here, and handlerRuns_ bounds the repeats. Finish(3) is reached only if the
// guarded run returns.
void Interpreter::OutOfMemory() {
  errorMessage = "Out of memory";
  errorFile = cur_ ? program.table.paths[cur_->pos.file] : "";
  errorLine = cur_ ? cur_->pos.line : 0;
  Guarded([this] { AfterError(); });
  Finish(3);
}

// A runtime error: the handler runs (then exit 1), or the message goes to stderr (exit 3).
// The handler runs on top of the failing code, which never resumes. An error while it runs,
// in it or in what it calls (a test framework's clean-up procedures), starts it again so
// that this error is reported too; a handler that keeps failing is given a few runs.
void Interpreter::AfterError() {
  // After 8 handler runs, a further error skips the handler and goes to stderr with exit code 3.
  constexpr int kMaxHandlerRuns = 8;
  if (errorHandler != 0 && handlerRuns_ < kMaxHandlerRuns) {
    ++handlerRuns_;
    // The handler may nest as deeply as any code. The calls that failed never resume: their
    // bodies need not stay while it runs.
    depth_ = 0;
    Slot ret;
    // The handler's result is discarded. If it returns normally, the process exits with code 1.
    CallAddress(errorHandler, ret);
    Finish(1);
  }
  FlushOutput();
  // The message takes the form "Runtime error: Division by zero (main.kl:12)", followed by a
  // newline.
  std::string text =
      "Runtime error: " + errorMessage + " (" + errorFile + ":" + std::to_string(errorLine) + ")\n";
  // Standard output is flushed first, so the message follows everything the program printed.
  ssize_t ignored = ::write(2, text.data(), text.size());
  (void)ignored;
  Finish(3);
}

// Ends the process at once: nothing above this call resumes, so no stack is unwound.
void Interpreter::Finish(int code) {
  // _exit runs no destructors or exit handlers, so output, files and line counts must all be
  // finished here.
  FlushOutput();
  CloseFiles();
  if (lineCounts) lineCounts->Write();
  _exit(code);
}

void Interpreter::CloseFiles() {
  // The map is emptied after closing, so Run, Finish and the destructor can all call this without
  // closing a file twice.
  for (auto& [n, f] : files)
    if (f.fp) std::fclose(f.fp);
  files.clear();
}

// The first flow other than Next ends the block and is passed to the caller.
Interpreter::Flow Interpreter::Exec(const Block& b) {
  for (const Stmt* s : b) {
    Flow f = ExecOne(s);
    if (f != Flow::Next) return f;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::ExecOne(const Stmt* s) {
  // cur_ is set before anything is evaluated, so Raise reports this statement's file and line.
  cur_ = s;
  switch (s->kind) {
    case StmtKind::ExprStmt: CallStatement(s->exprs[0]); return Flow::Next;
    case StmtKind::Assign: Assign(s->exprs[0], s->exprs[1]); return Flow::Next;
    // The target is a plain local or global, so its slot is addressed directly, with no trip
    // through NumRef.
    case StmtKind::AssignInt: {
      int64_t v = EvalI(s->exprs[1]);
      const Expr* t = s->exprs[0];
      (t->kind == ExprKind::Global ? globals_[t->slot] : locals_[t->slot]).i = v;
      return Flow::Next;
    }
    case StmtKind::AssignDouble: {
      double v = EvalF(s->exprs[1]);
      const Expr* t = s->exprs[0];
      (t->kind == ExprKind::Global ? globals_[t->slot] : locals_[t->slot]).d = v;
      return Flow::Next;
    }
    case StmtKind::AddInt:
    case StmtKind::SubInt:
    case StmtKind::AddDouble:
    case StmtKind::SubDouble: Update(s); return Flow::Next;
    case StmtKind::AppendString: AppendString(s); return Flow::Next;
    case StmtKind::If:
      // Condition k guards block k, and an extra last block is the Else. If/ElseIf/Else gives 2
      // conditions and 3 blocks.
      for (size_t k = 0; k < s->exprs.size(); ++k)
        if (EvalI(s->exprs[k])) return Exec(s->blocks[k]);
      if (s->blocks.size() > s->exprs.size()) return Exec(s->blocks.back());
      return Flow::Next;
    case StmtKind::Select: return Select(s);
    case StmtKind::ForInt: return ForInt(s);
    case StmtKind::For: return ForFloat(s);
    case StmtKind::ForEach: return ForEach(s);
    case StmtKind::While: return WhileLoop(s);
    case StmtKind::Repeat: return RepeatLoop(s);
    // s->count is how many loops to leave; each loop it passes through takes off one level in
    // LoopBody or ForInt.
    case StmtKind::Break: breakLevels_ = s->count; return Flow::Break;
    case StmtKind::Continue: return Flow::Continue;
    case StmtKind::Return:
      if (!s->exprs.empty()) SetReturnValue(s->exprs[0]);
      return Flow::Return;
    // Finish does not return, so control never falls into the declaration cases below.
    case StmtKind::End: Finish(s->exprs.empty() ? 0 : static_cast<int>(EvalI(s->exprs[0])));
    case StmtKind::Define:
    case StmtKind::Global:
    case StmtKind::Protected:
    case StmtKind::Static: Declare(s); return Flow::Next;
    case StmtKind::Dim:
    case StmtKind::ReDim: Dim(s); return Flow::Next;
    case StmtKind::NewList:
    case StmtKind::NewMap: NewCollection(s); return Flow::Next;
    // Restore sets the next DATA item that Read will take to the index stored on the statement.
    case StmtKind::Restore: dataPos_ = static_cast<size_t>(s->index); return Flow::Next;
    case StmtKind::Read: Read(s); return Flow::Next;
    case StmtKind::Debug: Debug(s); return Flow::Next;
    // This increments the execution count of the line identified by s->index.
    case StmtKind::Probe: lineCounts->Count(s->index); return Flow::Next;
    default: return Flow::Next;
  }
}

void Interpreter::CallStatement(const Expr* e) {
  // The call's result lands in this slot and is dropped.
  Slot ignored;
  if (e->kind == ExprKind::CallProc)
    CallProc(e->slot, e, 0, ignored);
  else if (e->kind == ExprKind::CallPtr)
    CallPointer(e, ignored);
  else
    CallBuiltin(e, ignored);
}

// x = x + e: x is read before e is evaluated (e may change it). Its slot stays where it is
// while e runs: frames never move, and neither do the globals.
void Interpreter::Update(const Stmt* s) {
  // The slot reference is taken before the right side runs. With x = 5, in x = x + f(), where f
  // sets x to 10 and returns 1, x ends at 6.
  const Expr* x = s->exprs[0];
  Slot& v = x->kind == ExprKind::Global ? globals_[x->slot] : locals_[x->slot];
  if (s->kind == StmtKind::AddInt || s->kind == StmtKind::SubInt) {
    int64_t a = v.i;
    int64_t b = OpI(s->exprs[1]);
    v.i = s->kind == StmtKind::AddInt ? Add(a, b) : Sub(a, b);
  } else {
    double a = v.d;
    double b = OpF(s->exprs[1]);
    v.d = s->kind == StmtKind::AddDouble ? a + b : a - b;
  }
}

// s$ = s$ + a + b: the parts are evaluated first, as they may read s$ themselves.
void Interpreter::AppendString(const Stmt* s) {
  // A literal part is appended straight from the node's string, with no temporary copy.
  if (s->exprs.size() == 2 && s->exprs[1]->kind == ExprKind::StrLit) {
    Ref(s->exprs[0])->s += *s->exprs[1]->sval;
    return;
  }
  // Parts are evaluated before Ref resolves the target. No pointer into an array or map is held
  // while they run, so a part that replaces that collection cannot leave it stale.
  if (s->exprs.size() == 2) {
    std::string part = EvalS(s->exprs[1]);
    Ref(s->exprs[0])->s += part;
    return;
  }
  std::string parts;
  for (size_t k = 1; k < s->exprs.size(); ++k) parts += EvalS(s->exprs[k]);
  Ref(s->exprs[0])->s += parts;
}

// Only the member matching the expression's type is written into ret_.
void Interpreter::SetReturnValue(const Expr* v) {
  if (v->type.IsString())
    ret_.s = EvalS(v);
  else if (v->type.IsFloat())
    ret_.d = EvalF(v);
  else
    ret_.i = EvalI(v);
}

void Interpreter::NewCollection(const Stmt* s) {
  // A static list or map that already exists keeps its contents between calls. Any other
  // declaration replaces the object, so it starts empty each time.
  if (*s->word == "static" && Ref(s->decls[0].target)->o) return;  // kept between calls
  std::shared_ptr<Object> made;
  if (s->kind == StmtKind::NewList) {
    made = std::make_shared<ListValue>(s->decls[0].target->type);
  } else {
    auto m = std::make_shared<MapValue>();
    m->elem = s->decls[0].target->type;
    made = std::move(m);
  }
  Ref(s->decls[0].target)->o = std::move(made);
}

Interpreter::Flow Interpreter::WhileLoop(const Stmt* s) {
  // The condition is evaluated again before every pass. A Continue comes back from LoopBody as
  // Next without stopping the loop.
  while (EvalI(s->exprs[0])) {
    bool stop = false;
    Flow f = LoopBody(s->blocks[0], stop);
    if (stop) return f;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::RepeatLoop(const Stmt* s) {
  // The body always runs at least once. untilForever skips the condition, so only Break, Return,
  // End or an error leaves the loop.
  do {
    bool stop = false;
    Flow f = LoopBody(s->blocks[0], stop);
    if (stop) return f;
  } while (s->untilForever || !EvalI(s->exprs[0]));
  return Flow::Next;
}

// Runs a loop body; `stop` is set when the loop must end, and the result is the
// flow to pass outwards.
Interpreter::Flow Interpreter::LoopBody(const Block& b, bool& stop) {
  // Break with 2 levels sets breakLevels_ to 2. The inner loop takes it to 1 and passes Break out;
  // the outer loop takes it to 0 and carries on as Next.
  Flow f = Exec(b);
  if (f == Flow::Break) {
    stop = true;
    return --breakLevels_ > 0 ? Flow::Break : Flow::Next;
  }
  if (f == Flow::Return) {
    stop = true;
    return f;
  }
  return Flow::Next;
}

// The hottest loop: its body runs here without a walk through exec and loopBody.
Interpreter::Flow Interpreter::ForInt(const Stmt* s) {
  const Expr* var = s->exprs[0];
  Base base = var->type.base;
  // The start value is wrapped to the variable's type, but the limit is not. The step is a
  // constant stored on the statement.
  int64_t v = WrapInt(base, EvalI(s->exprs[1]));
  int64_t to = EvalI(s->exprs[2]);
  int64_t step = s->step;
  bool global = var->kind == ExprKind::Global;
  auto slot = [&]() -> Slot& { return global ? globals_[var->slot] : locals_[var->slot]; };
  const Block& body = s->blocks[0];
  slot().i = v;
  // The bound is inclusive and read from the slot each pass, so a body that assigns the loop
  // variable changes how often the loop runs.
  while (step > 0 ? slot().i <= to : slot().i >= to) {
    for (const Stmt* st : body) {
      Flow f = ExecOne(st);
      if (f == Flow::Next) continue;
      // Continue skips the rest of the body and goes on to the increment.
      if (f == Flow::Continue) break;
      if (f == Flow::Break) return --breakLevels_ > 0 ? Flow::Break : Flow::Next;
      return f;
    }
    Slot& x = slot();
    int64_t next = WrapInt(base, Add(x.i, step));
    // With a 64-bit variable at INT64_MAX and step 1, next wraps to INT64_MIN, which is below the
    // current value. The loop ends instead of never passing its limit.
    if ((step > 0 && next < x.i) || (step < 0 && next > x.i)) break;  // wrapped past the end
    x.i = next;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::ForFloat(const Stmt* s) {
  const Expr* var = s->exprs[0];
  bool isFloat = var->type.IsFloat();
  // An integer variable also takes this path: values are computed in double and rounded by
  // RoundToInt on every store.
  double from = isFloat ? EvalF(s->exprs[1]) : static_cast<double>(EvalI(s->exprs[1]));
  double to = isFloat ? EvalF(s->exprs[2]) : static_cast<double>(EvalI(s->exprs[2]));
  double step = isFloat ? s->fstep : static_cast<double>(s->step);
  auto load = [&]() {
    Number* x = NumRef(var);
    return isFloat ? x->d : static_cast<double>(x->i);
  };
  auto store = [&](double v) {
    Number* x = NumRef(var);
    if (isFloat)
      x->d = var->type.base == Base::Float ? static_cast<float>(v) : v;
    else
      x->i = WrapInt(var->type.base, RoundToInt(v));
  };
  store(from);
  while (step > 0 ? load() <= to : load() >= to) {
    bool stop = false;
    Flow f = LoopBody(s->blocks[0], stop);
    if (stop) return f;
    // The step is added to the variable's value after the body ran, including any change the body
    // made.
    store(load() + step);
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::ForEach(const Stmt* s) {
  Slot* c = Collection(s->exprs[0]);
  // The shared_ptr keeps the collection alive even if the body assigns a new one to the variable.
  std::shared_ptr<Object> keep = c->o;
  if (!keep) return Flow::Next;
  if (s->exprs[0]->collection == kList) {
    auto* l = ObjectAs<ListValue>(keep.get());
    if (!l) return Flow::Next;
    // l->cur is the list's current element, which ListCur expressions read inside the body.
    for (l->cur = 0; l->cur < l->Size(); ++l->cur) {
      bool stop = false;
      Flow f = LoopBody(s->blocks[0], stop);
      if (stop) return f;
    }
    // After a full pass, cur becomes -1 and the list has no current element. A Break or Return
    // leaves cur on the element where the loop stopped.
    if (l->cur >= l->Size()) l->cur = -1;
    return Flow::Next;
  }
  auto* m = ObjectAs<MapValue>(keep.get());
  if (!m) return Flow::Next;
  // The body may clear hasCur, which ends the loop at the next step.
  for (m->cur = m->items.begin(), m->hasCur = true; m->hasCur && m->cur != m->items.end();
       ++m->cur) {
    bool stop = false;
    Flow f = LoopBody(s->blocks[0], stop);
    if (stop) return f;
  }
  m->hasCur = false;
  return Flow::Next;
}

Interpreter::Flow Interpreter::Select(const Stmt* s) {
  const Expr* subject = s->exprs[0];
  // cases.size() stands for "no case matched".
  size_t chosen = s->cases.size();
  if (subject->type.IsString()) {
    std::string v = EvalS(subject);
    // Cases are tried in order, and the first match wins. A pair with b set is an inclusive range
    // a..b; otherwise a alone must equal the subject. With subject 4, in "Case 1, 3 To 5", the
    // pair 1 fails and 3..5 matches. Values after the match are not evaluated.
    for (size_t k = 0; k < s->cases.size() && chosen == s->cases.size(); ++k)
      for (auto& [a, b] : s->cases[k])
        if (b ? (v >= EvalS(a) && v <= EvalS(b)) : v == EvalS(a)) {
          chosen = k;
          break;
        }
  } else if (subject->type.IsFloat()) {
    double v = EvalF(subject);
    for (size_t k = 0; k < s->cases.size() && chosen == s->cases.size(); ++k)
      for (auto& [a, b] : s->cases[k])
        if (b ? (v >= EvalF(a) && v <= EvalF(b)) : v == EvalF(a)) {
          chosen = k;
          break;
        }
  } else {
    int64_t v = EvalI(subject);
    for (size_t k = 0; k < s->cases.size() && chosen == s->cases.size(); ++k)
      for (auto& [a, b] : s->cases[k])
        if (b ? (v >= EvalI(a) && v <= EvalI(b)) : v == EvalI(a)) {
          chosen = k;
          break;
        }
  }
  if (chosen < s->cases.size()) return Exec(s->blocks[chosen]);
  // The default, when present, is the last block.
  if (s->hasDefault) return Exec(s->blocks.back());
  return Flow::Next;
}

void Interpreter::Assign(const Expr* target, const Expr* value) {
  Type t = target->type;
  // The value is evaluated before the target is resolved, so a call in the value that replaces an
  // array or map does not leave a stale place.
  if (t.IsString()) {
    std::string v = EvalS(value);
    Ref(target)->s = std::move(v);
  } else if (t.IsFloat()) {
    double v = EvalF(value);
    // A Float target is rounded to single precision; wider floats keep the full double.
    NumRef(target)->d = t.base == Base::Float ? static_cast<float>(v) : v;
  } else {
    int64_t v = EvalI(value);
    // Integers are wrapped to the target's declared width by WrapInt.
    NumRef(target)->i = WrapInt(t.base, v);
  }
}

void Interpreter::Declare(const Stmt* s) {
  // Only declarations that have both an initializer and a target assign anything.
  for (const VarDecl& d : s->decls)
    if (d.init && d.target) Assign(d.target, d.init);
}

// Each bound b gives b + 1 elements, indexed 0..b: Dim a(10) holds 11.
void Interpreter::Dim(const Stmt* s) {
  for (const VarDecl& d : s->decls) {
    if (*s->word == "static" && Ref(d.target)->o) continue;  // kept between calls
    std::vector<int64_t> sizes;
    for (const Expr* e : d.dims) {
      int64_t n = EvalI(e);
      if (n < 0) Raise("Array index out of bounds");
      if (n >= kMaxArrayElements) Raise("Out of memory");
      sizes.push_back(n + 1);
    }
    Slot* v = Ref(d.target);
    auto* old = ObjectAs<ArrayValue>(v->o.get());
    auto a = std::make_shared<ArrayValue>();
    a->elem = d.target->type;
    a->dims = sizes;
    // Checked at every step: the product of several large sizes would wrap.
    int64_t total = 1;
    for (int64_t n : sizes)
      if ((total *= n) > kMaxArrayElements) Raise("Out of memory");
    a->items.resize(static_cast<size_t>(total));
    for (Slot& x : a->items) InitSlot(x, a->elem);
    // ReDim keeps the old contents only when the number of dimensions matches.
    if (s->kind == StmtKind::ReDim && old) {
      if (old->dims.size() != sizes.size()) Raise("Array index out of bounds");
      // Only the last dimension changes: copy every row's common part.
      int64_t rows = total / sizes.back(), keep = std::min(sizes.back(), old->dims.back());
      for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < keep; ++k)
          a->items[static_cast<size_t>(r * sizes.back() + k)] =
              old->items[static_cast<size_t>(r * old->dims.back() + k)];
    }
    // The new array replaces the old one, which is freed once nothing else shares it.
    v->o = std::move(a);
  }
}

void Interpreter::Read(const Stmt* s) {
  for (const Expr* target : s->exprs) {
    // dataPos_ advances across Read statements until Restore moves it.
    if (dataPos_ >= program.data.size()) Raise("No more data to read");
    const DataValue& item = program.data[dataPos_++];
    Type t = target->type;
    // A number read into text is formatted as FormatFloat or to_string would print it.
    if (t.IsString()) {
      std::string v = item.type.IsString()  ? EvalS(item.value)
                      : item.type.IsFloat() ? FormatFloat(EvalF(item.value))
                                            : std::to_string(EvalI(item.value));
      Ref(target)->s = std::move(v);
    } else if (item.type.IsString()) {
      // A text item read into a number is converted as ValD() would.
      double v = ParseDecimal(EvalS(item.value));
      if (t.IsFloat())
        NumRef(target)->d = t.base == Base::Float ? static_cast<float>(v) : v;
      else
        NumRef(target)->i = WrapInt(t.base, RoundToInt(v));
    } else if (t.IsFloat()) {
      double v = item.type.IsFloat() ? EvalF(item.value) : static_cast<double>(EvalI(item.value));
      NumRef(target)->d = t.base == Base::Float ? static_cast<float>(v) : v;
    } else {
      // A float read into an integer is rounded by RoundToInt, then wrapped to the target's width.
      int64_t v = item.type.IsFloat() ? RoundToInt(EvalF(item.value)) : EvalI(item.value);
      NumRef(target)->i = WrapInt(t.base, v);
    }
  }
}

void Interpreter::Debug(const Stmt* s) {
  // Debug output exists only when the debugger option is set. Standard output is flushed first, so
  // the line appears after earlier output.
  if (!program.options.debugger) return;
  const Expr* e = s->exprs[0];
  std::string text = e->type.IsString()  ? EvalS(e)
                     : e->type.IsFloat() ? FormatFloat(EvalF(e))
                                         : std::to_string(EvalI(e));
  text += "\n";
  FlushOutput();
  ssize_t ignored = ::write(2, text.data(), text.size());
  (void)ignored;
}

// ---- Places ----

Slot* Interpreter::Collection(const Expr* r) {
  // A nonzero ival marks a global collection, and slot is its index.
  return r->ival ? &globals_[r->slot] : &locals_[r->slot];
}

Slot* Interpreter::ArrayElement(const Expr* e) {
  int64_t index[8];
  // e->left names the array, and args[1..] are the indices, so the count excludes args[0]. At most
  // 8 indices are allowed.
  size_t n = e->args.size() - 1;
  if (n > 8) Raise("Array index out of bounds");
  // The indices are evaluated before the array is looked up, so a call in an index that re-dims
  // the array sees the new one.
  for (size_t k = 0; k < n; ++k) index[k] = EvalI(e->args[k + 1]);
  auto* a = ObjectAs<ArrayValue>(Collection(e->left)->o.get());
  if (!a || a->dims.size() != n) Raise("Array index out of bounds");
  int64_t flat = 0;
  for (size_t k = 0; k < n; ++k) {
    if (index[k] < 0 || index[k] >= a->dims[k]) Raise("Array index out of bounds");
    // Indices flatten in row-major order: for dims {3,4}, index (2,1) maps to 2*4+1 = 9.
    flat = flat * a->dims[k] + index[k];
  }
  return &a->items[static_cast<size_t>(flat)];
}

Slot* Interpreter::Ref(const Expr* e) {
  switch (e->kind) {
    case ExprKind::Local: return &locals_[e->slot];
    case ExprKind::Global: return &globals_[e->slot];
    case ExprKind::FieldAt: {
      Slot* b = Ref(e->left);
      auto* sv = ObjectAs<StructValue>(b->o.get());
      if (!sv || static_cast<size_t>(e->slot) >= sv->fields.size()) Raise("Invalid memory access");
      return &sv->fields[static_cast<size_t>(e->slot)];
    }
    case ExprKind::ArrayElem: return ArrayElement(e);
    case ExprKind::ListCur: {
      ListValue* l = CurrentListElement(e);
      // A numeric list keeps its elements in l->numbers, not in Slots; NumRef reaches those.
      if (l->elem.IsNumeric()) Raise("Invalid memory access");  // a number has no Slot
      return &l->items[static_cast<size_t>(l->cur)];
    }
    case ExprKind::MapElem: {
      // The key first: a call in it may replace the map (NewMap runs again).
      std::string key = e->args.size() == 1 ? std::string() : EvalS(e->right);
      auto* m = ObjectAs<MapValue>(Collection(e->left)->o.get());
      if (!m) Raise("The list has no current element");
      if (e->args.size() == 1) {
        if (!m->hasCur || m->cur == m->items.end()) Raise("The list has no current element");
        return &m->cur->second;
      }
      // Writing to a missing key creates it with an initialized slot. The key then becomes the
      // map's current element.
      auto [it, added] = m->items.try_emplace(key);
      if (added) InitSlot(it->second, m->elem);
      m->cur = it;
      m->hasCur = true;
      return &it->second;
    }
    default: Raise("Invalid memory access");
  }
}

ListValue* Interpreter::CurrentListElement(const Expr* e) {
  auto* l = ObjectAs<ListValue>(Collection(e->left)->o.get());
  if (!l || l->cur < 0 || l->cur >= l->Size()) Raise("The list has no current element");
  return l;
}

Number* Interpreter::NumRef(const Expr* e) {
  switch (e->kind) {
    case ExprKind::Local: return &locals_[e->slot];
    case ExprKind::Global: return &globals_[e->slot];
    case ExprKind::ListCur: {
      ListValue* l = CurrentListElement(e);
      size_t at = static_cast<size_t>(l->cur);
      // A Slot converts to Number*, so elements of numeric and non-numeric lists are both
      // addressed through the same pointer type.
      return l->elem.IsNumeric() ? &l->numbers[at] : &l->items[at];
    }
    default: return Ref(e);
  }
}

// ---- Values ----

int64_t Interpreter::EvalI(const Expr* e) {
  // Comparisons and logical operators yield 0 or 1. Integer arithmetic wraps through Add, Sub and
  // Mul.
  switch (e->kind) {
    case ExprKind::IntLit:
    case ExprKind::ProcAddress: return e->ival;
    case ExprKind::Local: return locals_[e->slot].i;
    case ExprKind::Global: return globals_[e->slot].i;
    case ExprKind::IAdd: {
      auto [a, b] = OperandsI(e);
      return Add(a, b);
    }
    case ExprKind::ISub: {
      auto [a, b] = OperandsI(e);
      return Sub(a, b);
    }
    case ExprKind::IMul: {
      auto [a, b] = OperandsI(e);
      return Mul(a, b);
    }
    case ExprKind::IDiv:
    case ExprKind::IMod: return Divide(e);
    // The constant divisor is stored in ival. The result takes the sign of the dividend, as in
    // C++: -7 % 3 is -1.
    case ExprKind::IModK: return OpI(e->left) % e->ival;
    // These fused forms apply a constant to a local directly, with no operand nodes to walk.
    case ExprKind::LModK: return locals_[e->slot].i % e->ival;
    case ExprKind::LMulK: return Mul(locals_[e->slot].i, e->ival);
    case ExprKind::LAddK: return Add(locals_[e->slot].i, e->ival);
    case ExprKind::LSubK: return Sub(locals_[e->slot].i, e->ival);
    case ExprKind::LEqK: return locals_[e->slot].i == e->ival;
    case ExprKind::LNeK: return locals_[e->slot].i != e->ival;
    case ExprKind::LLtK: return locals_[e->slot].i < e->ival;
    case ExprKind::LGtK: return locals_[e->slot].i > e->ival;
    case ExprKind::LLeK: return locals_[e->slot].i <= e->ival;
    case ExprKind::LGeK: return locals_[e->slot].i >= e->ival;
    case ExprKind::IAnd: {
      auto [a, b] = OperandsI(e);
      return a & b;
    }
    case ExprKind::IOr: {
      auto [a, b] = OperandsI(e);
      return a | b;
    }
    case ExprKind::IXor: {
      auto [a, b] = OperandsI(e);
      return a ^ b;
    }
    case ExprKind::IShl: {
      auto [a, b] = OperandsI(e);
      // The shift is done on the unsigned value, so bits shifted out are dropped: 1 << 63 gives
      // INT64_MIN. A count outside 0..63 gives 0.
      return b < 0 || b > 63 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << b);
    }
    case ExprKind::IShr: {
      auto [a, b] = OperandsI(e);
      // This is an arithmetic shift: -8 >> 1 is -4. An out-of-range count gives -1 for a negative
      // value and 0 otherwise, as if every bit had been shifted out.
      return b < 0 || b > 63 ? (a < 0 ? -1 : 0) : a >> b;
    }
    case ExprKind::IEq: {
      auto [a, b] = OperandsI(e);
      return a == b;
    }
    case ExprKind::INe: {
      auto [a, b] = OperandsI(e);
      return a != b;
    }
    case ExprKind::ILt: {
      auto [a, b] = OperandsI(e);
      return a < b;
    }
    case ExprKind::IGt: {
      auto [a, b] = OperandsI(e);
      return a > b;
    }
    case ExprKind::ILe: {
      auto [a, b] = OperandsI(e);
      return a <= b;
    }
    case ExprKind::IGe: {
      auto [a, b] = OperandsI(e);
      return a >= b;
    }
    case ExprKind::FEq: {
      auto [a, b] = OperandsF(e);
      return a == b;
    }
    case ExprKind::FNe: {
      auto [a, b] = OperandsF(e);
      return a != b;
    }
    case ExprKind::FLt: {
      auto [a, b] = OperandsF(e);
      return a < b;
    }
    case ExprKind::FGt: {
      auto [a, b] = OperandsF(e);
      return a > b;
    }
    case ExprKind::FLe: {
      auto [a, b] = OperandsF(e);
      return a <= b;
    }
    case ExprKind::FGe: {
      auto [a, b] = OperandsF(e);
      return a >= b;
    }
    case ExprKind::SEq:
    case ExprKind::SNe:
    case ExprKind::SLt:
    case ExprKind::SGt:
    case ExprKind::SLe:
    case ExprKind::SGe: return CompareS(e);
    // Negation wraps, so the negative of INT64_MIN is INT64_MIN.
    case ExprKind::INeg: return Sub(0, OpI(e->left));
    case ExprKind::IBitNot: return ~OpI(e->left);
    case ExprKind::LNot: return !OpI(e->left);
    case ExprKind::LAnd: {
      // Both sides are always evaluated, so a call on the right runs even when the left side
      // decides the result.
      int64_t a = OpI(e->left) != 0;
      return (OpI(e->right) != 0) & a;
    }
    case ExprKind::LOr: {
      int64_t a = OpI(e->left) != 0;
      return (OpI(e->right) != 0) | a;
    }
    case ExprKind::LXor: {
      int64_t a = OpI(e->left) != 0;
      return (OpI(e->right) != 0) ^ a;
    }
    case ExprKind::ToInt: return RoundToInt(OpF(e->left));
    case ExprKind::FieldAt:
    case ExprKind::ArrayElem:
    // A field or array element goes on from NumRef to Ref; a list element may come from the
    // numeric store.
    case ExprKind::ListCur: return NumRef(e)->i;
    // MapElementValue reads a map element without inserting a missing key.
    case ExprKind::MapElem: return MapElementValue(e).i;
    // A call leaves its result in ret_, and the member matching the type is read back.
    case ExprKind::CallProc: CallProc(e->slot, e, 0, ret_); return ret_.i;
    case ExprKind::CallPtr: CallPointer(e, ret_); return ret_.i;
    case ExprKind::CallBuiltin: return BuiltinInt(e);
    default: Raise("Invalid memory access");
  }
}

double Interpreter::EvalF(const Expr* e) {
  switch (e->kind) {
    case ExprKind::FloatLit: return e->fval;
    case ExprKind::Local: return locals_[e->slot].d;
    case ExprKind::Global: return globals_[e->slot].d;
    case ExprKind::FAdd: {
      auto [a, b] = OperandsF(e);
      return a + b;
    }
    case ExprKind::FSub: {
      auto [a, b] = OperandsF(e);
      return a - b;
    }
    case ExprKind::FMul: {
      auto [a, b] = OperandsF(e);
      return a * b;
    }
    case ExprKind::FDiv: {
      auto [a, b] = OperandsF(e);
      return a / b;
    }
    case ExprKind::FAddLK:
    case ExprKind::FSubLK:
    case ExprKind::FMulLK:
    case ExprKind::FDivLK:
    case ExprKind::FAddLL:
    case ExprKind::FSubLL:
    case ExprKind::FMulLL:
    // The fused local/constant and local/local float forms are handled out of line in FusedF.
    case ExprKind::FDivLL: return FusedF(e);
    case ExprKind::FNeg: return -OpF(e->left);
    // Integers beyond 2^53 lose precision in this conversion.
    case ExprKind::ToFloat: return static_cast<double>(OpI(e->left));
    case ExprKind::FieldAt:
    case ExprKind::ArrayElem:
    case ExprKind::ListCur: return NumRef(e)->d;
    case ExprKind::MapElem: return MapElementValue(e).d;
    case ExprKind::CallProc: CallProc(e->slot, e, 0, ret_); return ret_.d;
    case ExprKind::CallPtr: CallPointer(e, ret_); return ret_.d;
    case ExprKind::CallBuiltin: return BuiltinFloat(e);
    default: Raise("Invalid memory access");
  }
}

std::string Interpreter::EvalS(const Expr* e) {
  switch (e->kind) {
    case ExprKind::StrLit: return *e->sval;
    case ExprKind::Local: return locals_[e->slot].s;
    case ExprKind::Global: return globals_[e->slot].s;
    case ExprKind::SConcat: {
      std::string a = EvalS(e->left);
      a += EvalS(e->right);
      return a;
    }
    case ExprKind::FieldAt:
    case ExprKind::ArrayElem:
    case ExprKind::ListCur: return Ref(e)->s;
    case ExprKind::MapElem: return MapElementValue(e).s;
    // The string is moved out of ret_; the next CallProc clears ret_.s before running a body.
    case ExprKind::CallProc: CallProc(e->slot, e, 0, ret_); return std::move(ret_.s);
    case ExprKind::CallPtr: CallPointer(e, ret_); return std::move(ret_.s);
    case ExprKind::CallBuiltin: return BuiltinString(e);
    default: Raise("Invalid memory access");
  }
}

// Rare cases live out of line so that the evaluators stay small and fast.
const Slot& Interpreter::MapElementValue(const Expr* e) {
  // A missing key yields this shared empty slot, so reading m("x") never creates the key, unlike
  // writing through Ref.
  static const Slot missing;
  if (e->args.size() == 1) return *Ref(e);
  std::string key = EvalS(e->right);
  auto* m = ObjectAs<MapValue>(Collection(e->left)->o.get());
  if (!m) return missing;
  auto it = m->items.find(key);
  return it == m->items.end() ? missing : it->second;
}

int64_t Interpreter::BuiltinInt(const Expr* e) {
  // Each builtin call gets a fresh result slot, and only the member its type needs is read.
  Slot r;
  CallBuiltin(e, r);
  return r.i;
}

double Interpreter::BuiltinFloat(const Expr* e) {
  Slot r;
  CallBuiltin(e, r);
  return r.d;
}

std::string Interpreter::BuiltinString(const Expr* e) {
  Slot r;
  CallBuiltin(e, r);
  return std::move(r.s);
}

int64_t Interpreter::Divide(const Expr* e) {
  // Both operands are evaluated before the zero check.
  int64_t a = EvalI(e->left), b = EvalI(e->right);
  if (b == 0) Raise("Division by zero");
  // Dividing INT64_MIN by -1 cannot be done in int64_t. Sub(0, a) wraps to INT64_MIN instead, and
  // the remainder for -1 is always 0.
  if (b == -1) return e->kind == ExprKind::IDiv ? Sub(0, a) : 0;
  // Division truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
  return e->kind == ExprKind::IDiv ? a / b : a % b;
}

// Strings compare by code points, which for UTF-8 is byte order.
int64_t Interpreter::CompareS(const Expr* e) {
  std::string a = EvalS(e->left);
  std::string b = EvalS(e->right);
  // std::string::compare orders by bytes, so "B" sorts before "a".
  int c = a.compare(b);
  switch (e->kind) {
    case ExprKind::SEq: return c == 0;
    case ExprKind::SNe: return c != 0;
    case ExprKind::SLt: return c < 0;
    case ExprKind::SGt: return c > 0;
    case ExprKind::SLe: return c <= 0;
    default: return c >= 0;
  }
}

// ---- Calls ----

void Interpreter::StoreArg(Slot& dst, const Expr* arg, Type type) {
  if (arg->kind == ExprKind::CollectionRef) {
    // A collection argument shares the caller's object, so changes the callee makes to its
    // elements are visible to the caller.
    dst.o = Collection(arg)->o;
  } else if (type.IsString()) {
    dst.s = EvalS(arg);
  } else if (type.IsFloat()) {
    double v = EvalF(arg);
    // A Float parameter is narrowed to single precision, like an assignment would be.
    dst.d = type.base == Base::Float ? static_cast<float>(v) : v;
  } else {
    dst.i = WrapInt(type.base, EvalI(arg));
  }
}

// Moves the top to the start of the next chunk, which takes at least `n` slots.
void FrameStack::NextChunk(size_t n) {
  // Chunks grow geometrically: kFirstChunk first, then twice the current chunk's size, but never
  // less than n.
  size_t next = chunks_.empty() ? 0 : chunk_ + 1;
  size_t size = std::max(chunks_.empty() ? kFirstChunk : size_ * 2, n);
  // A chunk above the top holds no live frame: one too small for this frame is replaced.
  if (next == chunks_.size())
    chunks_.push_back({std::make_unique<Slot[]>(size), size});
  else if (chunks_[next].size < n)
    chunks_[next] = {std::make_unique<Slot[]>(size), size};
  Enter(next);
  // The frame starts at the bottom of the new chunk.
  top_ = 0;
}

// The current chunk's base pointer and size are cached for Push and PopTo.
void FrameStack::Enter(size_t chunk) {
  chunk_ = chunk;
  slots_ = chunks_[chunk].slots.get();
  size_ = chunks_[chunk].size;
}

void Interpreter::CallProc(int index, const Expr* e, size_t firstArg, Slot& ret) {
  const ProcInfo& proc = program.procs[static_cast<size_t>(index)];
  // The depth check comes before anything is pushed, so an overflowing call leaves no frame.
  if (depth_ >= kMaxCallDepth) Raise("Stack overflow");
  size_t n = static_cast<size_t>(proc.nLocals);
  FrameStack::Mark mark = stack_.Top();
  Slot* frame = stack_.Push(n);
  size_t nParams = proc.sig.params.size();
  // Arguments are evaluated in the caller's frame; nested calls take frames above this one.
  for (size_t k = 0; k < nParams; ++k) {
    const Expr* a = e->args[firstArg + k];
    Type t = proc.sig.params[k];
    // Integer arguments take a shorter path with no temporary Slot.
    if (t.IsInt() && a->kind != ExprKind::CollectionRef) {
      int64_t v = WrapInt(t.base, OpI(a));
      frame[k].i = v;
      continue;
    }
    // The argument is built in a temporary and swapped in, so the string is moved rather than
    // copied.
    Slot tmp;
    StoreArg(tmp, a, t);
    Slot& dst = frame[k];
    dst.i = tmp.i;
    dst.s.swap(tmp.s);
    dst.o = std::move(tmp.o);
  }
  // Reused frame slots may hold values from earlier calls, so the locals beyond the parameters are
  // cleared. The checks skip work where a slot is already empty.
  for (size_t k = nParams; k < n; ++k) {
    Slot& x = frame[k];
    x.i = 0;
    if (!x.s.empty()) x.s.clear();
    if (x.o) x.o.reset();
  }
  for (auto& [slot, type] : proc.structLocals) InitSlot(frame[static_cast<size_t>(slot)], type);
  // Its body is kept while the call runs (a body may be dropped once no call runs it): told
  // only now, as the arguments may call other procedures at this depth.
  bodies_.Enter(depth_, index);
  // A body not yet decoded from the image is loaded on its first call.
  if (!proc.body) LoadBody(static_cast<size_t>(index));
  Slot* savedLocals = locals_;
  const Stmt* savedStmt = cur_;
  locals_ = frame;
  ++depth_;
  // A body that ends without a return value yields 0 or an empty string.
  ret_.i = 0;
  ret_.s.clear();
  // The current statement is set here, so an error in the returned expression is reported at its
  // line.
  if (proc.returnsAtOnce) {  // a body of one ProcedureReturn: no statement walk
    cur_ = proc.body->front();
    SetReturnValue(cur_->exprs[0]);
  } else {
    Exec(*proc.body);
  }
  --depth_;
  // A typed result is stored in a value of that type: it wraps like a variable would.
  if (proc.sig.ret.base == Base::Float)
    ret_.d = static_cast<float>(ret_.d);
  else if (proc.sig.ret.IsInt())
    ret_.i = WrapInt(proc.sig.ret.base, ret_.i);
  // Object references in the frame are dropped at return, so lists and structs are freed now
  // rather than when a later call reuses the slot.
  if (proc.holdsObjects)
    for (size_t k = 0; k < n; ++k)
      if (frame[k].o) frame[k].o.reset();
  locals_ = savedLocals;
  stack_.PopTo(mark);
  cur_ = savedStmt;
  // When the caller passed its own slot, the result is copied or moved out of the shared ret_.
  if (&ret != &ret_) {
    ret.i = ret_.i;
    ret.s = std::move(ret_.s);
  }
}

void Interpreter::CallPointer(const Expr* e, Slot& ret) {
  int64_t address = EvalI(e->args[0]);
  // An address maps to an index through base and step: kProcAddressBase + 3 * kProcAddressStep is
  // procedure 3. Any address not on that grid, or naming an undefined procedure, raises an error.
  int64_t index = (address - kProcAddressBase) / kProcAddressStep;
  if (address < kProcAddressBase || (address - kProcAddressBase) % kProcAddressStep != 0 ||
      index >= static_cast<int64_t>(program.procs.size()) ||
      !program.procs[static_cast<size_t>(index)].defined)
    Raise("Invalid procedure address");
  const ProcInfo& proc = program.procs[static_cast<size_t>(index)];
  const Signature& want = program.protos[static_cast<size_t>(e->slot)].sig;
  // The parameter types must match the prototype exactly. The return types need only agree on
  // being string and on being float.
  if (!(proc.sig.params == want.params) || !(proc.sig.ret.IsString() == want.ret.IsString()) ||
      proc.sig.ret.IsFloat() != want.ret.IsFloat())
    Raise("Invalid procedure address");
  // Arguments start at 1, because args[0] holds the address.
  CallProc(static_cast<int>(index), e, 1, ret);
}

// A body decoded from the image only now, and found damaged, ends the run as a damaged image
// ends it at the start: the program cannot go on without it.
void Interpreter::LoadBody(size_t proc) {
  // A decoded body is recorded at the current depth through bodies_.Decoded. A failed decode ends
  // the run with the damaged-image message and exit code.
  if (program.bodies && program.bodies->Load(proc)) {
    bodies_.Decoded(proc, depth_, *program.bodies);
    return;
  }
  FlushOutput();
  ssize_t ignored = ::write(2, kDamagedImageMessage.data(), kDamagedImageMessage.size());
  (void)ignored;
  Finish(kDamagedImageExitCode);
}

// Calls a procedure without parameters by its address (error handlers).
void Interpreter::CallAddress(int64_t address, Slot& ret) {
  // Address checks match CallPointer's, with the added requirement that the procedure takes no
  // parameters.
  int64_t index = (address - kProcAddressBase) / kProcAddressStep;
  if (address < kProcAddressBase || (address - kProcAddressBase) % kProcAddressStep != 0 ||
      index >= static_cast<int64_t>(program.procs.size()) ||
      !program.procs[static_cast<size_t>(index)].defined ||
      !program.procs[static_cast<size_t>(index)].sig.params.empty())
    Raise("Invalid procedure address");
  Expr none;
  // An empty Expr is enough, because no arguments are read.
  CallProc(static_cast<int>(index), &none, 0, ret);
}

void Interpreter::CallBuiltin(const Expr* e, Slot& ret) {
  const Builtin& b = Builtins()[static_cast<size_t>(e->slot)];
  // The pool is grown with 16 spare slots. argTop_ advances before any argument is evaluated, so
  // nested builtin calls use slots above this call's range.
  size_t n = e->args.size(), base = argTop_;
  if (argPool_.size() < base + n) argPool_.resize(base + n + 16);
  argTop_ = base + n;
  // Arguments go to a reused pool: nested calls take the part above `argTop_`.
  for (size_t k = 0; k < n; ++k) {
    const Expr* a = e->args[k];
    if (a->kind == ExprKind::CollectionRef) {
      // A collection is passed as the address of its Slot, stored in the integer part.
      argPool_[base + k].i = reinterpret_cast<intptr_t>(Collection(a));
    } else if (a->type.IsString()) {
      std::string v = EvalS(a);
      // The value is swapped in by index rather than through a held pointer, because a nested call
      // may reallocate the pool.
      argPool_[base + k].s.swap(v);
    } else if (a->type.IsFloat()) {
      double v = EvalF(a);
      argPool_[base + k].d = v;
    } else {
      int64_t v = EvalI(a);
      argPool_[base + k].i = v;
    }
  }
  // On return or on an exception, this drops the object references and gives the pool range back;
  // strings stay in place for reuse.
  struct Release {
    Interpreter& rt;
    size_t base, n;
    ~Release() {
      for (size_t k = 0; k < n; ++k)
        if (rt.argPool_[base + k].o) rt.argPool_[base + k].o.reset();
      rt.argTop_ = base;
    }
  } release{*this, base, n};
  // The pool's data pointer is taken only after all arguments are evaluated, once no more resizing
  // can happen.
  b.fn(*this, argPool_.data() + base, static_cast<int>(n), ret, e);
}

}  // namespace kl
