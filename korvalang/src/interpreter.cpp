#include "interpreter.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "builtins.h"

namespace kl {

namespace {
constexpr int kMaxCallDepth = 10000;
constexpr int64_t kMaxArrayElements = int64_t(1) << 24;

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
  if (first == std::string_view::npos) return false;
  text = text.substr(first, last - first + 1);
  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  uint64_t v = 0;
  for (char c : text) v = v * 10 + static_cast<uint64_t>(c - '0');
  seed = negative ? 0 - v : v;
  return true;
}
}  // namespace

// printf rounds an exact tie to even (2.5 -> "2"); a value exactly halfway is moved one step
// away from zero first, so halves round away from zero as they do when stored in an integer.
// A result that shows only zeros has no minus sign.
std::string FixedDecimals(double v, int64_t decimals) {
  int d = static_cast<int>(std::clamp<int64_t>(decimals, 0, 30));
  if (!std::isfinite(v)) return FormatFloat(v);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d + 40, v);
  std::string exact = buf;
  size_t tie = exact.find('.') + 1 + static_cast<size_t>(d);
  if (exact[tie] == '5' && exact.find_first_not_of('0', tie + 1) == std::string::npos)
    v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  std::string s = buf;
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

std::string FormatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Infinity" : "-Infinity";
  std::string s = FixedDecimals(v, 10);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

Interpreter::Interpreter(const Program& p, std::vector<std::string> args)
    : params(std::move(args)), program(p) {
  const char* text = std::getenv("KORVALANG_SEED");
  uint64_t seed = 0;
  if (text && SeedFromText(text, seed))
    rng.seed(seed);
  else
    rng.seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  memory.emplace_back();  // block 0 is never valid
}

Interpreter::~Interpreter() { closeFiles(); }

void Interpreter::write(const std::string& text) {
  out_ += text;
  if (out_.size() > 1 << 16) flushOutput();
}

void Interpreter::flushOutput() {
  size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = ::write(1, out_.data() + done, out_.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out_.clear();
}

void Interpreter::raise(const std::string& message) {
  errorMessage = message;
  errorFile = cur_ ? program.table.paths[cur_->pos.file] : "";
  errorLine = cur_ ? cur_->pos.line : 0;
  afterError();
}

void Interpreter::initSlot(Slot& s, Type t) const {
  s.i = 0;
  s.s.clear();
  s.o.reset();
  if (!t.isStruct()) return;
  auto sv = std::make_shared<StructValue>();
  const StructInfo& info = program.structs[t.id];
  sv->fields.resize(info.fields.size());
  for (size_t k = 0; k < info.fields.size(); ++k) initSlot(sv->fields[k], info.fields[k].type);
  s.o = std::move(sv);
}

uint8_t* Interpreter::access(int64_t ptr, int64_t size) {
  uint64_t block = static_cast<uint64_t>(ptr) >> 32;
  int64_t offset = static_cast<int64_t>(static_cast<uint64_t>(ptr) & 0xFFFFFFFFu);
  if (block == 0 || block >= memory.size() || !memory[block].live || size < 0 ||
      offset + size > static_cast<int64_t>(memory[block].bytes.size()))
    raise("Invalid memory access");
  return memory[block].bytes.data() + offset;
}

// ---- Running ----

int Interpreter::run() {
  guarded([this] { runMain(); });
  flushOutput();
  closeFiles();
  return 0;
}

void Interpreter::runMain() {
  globals_.resize(static_cast<size_t>(program.nGlobals));
  stack_.resize(4096);
  // The main code's variables are its locals: its frame is the globals.
  base_ = kMainFrame;
  locals_ = globals_.data();
  startGlobals();
  exec(program.ast.main);
}

void Interpreter::startGlobals() {
  for (auto& [slot, type] : program.structGlobals) initSlot(globals_[slot], type);
  for (auto& [slot, type] : program.staticStructs) initSlot(globals_[slot], type);
  // A test file's main code never runs inside its test program, yet its procedures use the
  // lists and maps it declares.
  for (const Stmt* s : program.mainCollections) newCollection(s);
  for (auto& [slot, init] : program.staticInits) {
    Slot& g = globals_[slot];
    if (init->type.isString())
      g.s = evalS(init);
    else if (init->type.isFloat())
      g.d = evalF(init);
    else
      g.i = evalI(init);
  }
}

// Memory running out somewhere inside the runtime is a runtime error like any other; it
// unwinds the stack as an exception, and may happen again while the error handler runs.
template <typename F>
void Interpreter::guarded(F run) {
  try {
    run();
  } catch (const std::bad_alloc&) {
    outOfMemory();
  } catch (const std::length_error&) {
    outOfMemory();
  }
}

void Interpreter::outOfMemory() {
  errorMessage = "Out of memory";
  errorFile = cur_ ? program.table.paths[cur_->pos.file] : "";
  errorLine = cur_ ? cur_->pos.line : 0;
  guarded([this] { afterError(); });
  finish(3);
}

// A runtime error: the handler runs (then exit 1), or the message goes to stderr (exit 3).
// The handler runs on top of the failing code, which never resumes. An error while it runs,
// in it or in what it calls (a test framework's clean-up procedures), starts it again so
// that this error is reported too; a handler that keeps failing is given a few runs.
void Interpreter::afterError() {
  constexpr int kMaxHandlerRuns = 8;
  if (errorHandler != 0 && handlerRuns_ < kMaxHandlerRuns) {
    ++handlerRuns_;
    depth_ = 0;  // the handler may nest as deeply as any code
    Slot ret;
    callAddress(errorHandler, ret);
    finish(1);
  }
  flushOutput();
  std::string text =
      "Runtime error: " + errorMessage + " (" + errorFile + ":" + std::to_string(errorLine) + ")\n";
  ssize_t ignored = ::write(2, text.data(), text.size());
  (void)ignored;
  finish(3);
}

// Ends the process at once: nothing above this call resumes, so no stack is unwound.
void Interpreter::finish(int code) {
  flushOutput();
  closeFiles();
  _exit(code);
}

void Interpreter::closeFiles() {
  for (auto& [n, f] : files)
    if (f.fp) std::fclose(f.fp);
  files.clear();
}

Interpreter::Flow Interpreter::exec(const Block& b) {
  for (const Stmt* s : b) {
    Flow f = execOne(s);
    if (f != Flow::Next) return f;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::execOne(const Stmt* s) {
  cur_ = s;
  switch (s->kind) {
    case SK::ExprStmt: callStatement(s->exprs[0]); return Flow::Next;
    case SK::Assign: assign(s->exprs[0], s->exprs[1]); return Flow::Next;
    case SK::AssignInt: {
      int64_t v = evalI(s->exprs[1]);
      const Expr* t = s->exprs[0];
      (t->kind == EK::Global ? globals_[t->slot] : locals_[t->slot]).i = v;
      return Flow::Next;
    }
    case SK::AssignDouble: {
      double v = evalF(s->exprs[1]);
      const Expr* t = s->exprs[0];
      (t->kind == EK::Global ? globals_[t->slot] : locals_[t->slot]).d = v;
      return Flow::Next;
    }
    case SK::AddInt:
    case SK::SubInt:
    case SK::AddDouble:
    case SK::SubDouble: update(s); return Flow::Next;
    case SK::AppendString: appendString(s); return Flow::Next;
    case SK::If:
      for (size_t k = 0; k < s->exprs.size(); ++k)
        if (evalI(s->exprs[k])) return exec(s->blocks[k]);
      if (s->blocks.size() > s->exprs.size()) return exec(s->blocks.back());
      return Flow::Next;
    case SK::Select: return select(s);
    case SK::ForInt: return forInt(s);
    case SK::For: return forFloat(s);
    case SK::ForEach: return forEach(s);
    case SK::While: return whileLoop(s);
    case SK::Repeat: return repeatLoop(s);
    case SK::Break: breakLevels_ = s->count; return Flow::Break;
    case SK::Continue: return Flow::Continue;
    case SK::Return:
      if (!s->exprs.empty()) setReturnValue(s->exprs[0]);
      return Flow::Return;
    case SK::End: finish(s->exprs.empty() ? 0 : static_cast<int>(evalI(s->exprs[0])));
    case SK::Define:
    case SK::Global:
    case SK::Protected:
    case SK::Static: declare(s); return Flow::Next;
    case SK::Dim:
    case SK::ReDim: dim(s); return Flow::Next;
    case SK::NewList:
    case SK::NewMap: newCollection(s); return Flow::Next;
    case SK::Restore: dataPos_ = static_cast<size_t>(s->index); return Flow::Next;
    case SK::Read: read(s); return Flow::Next;
    case SK::Debug: debug(s); return Flow::Next;
    default: return Flow::Next;
  }
}

void Interpreter::callStatement(const Expr* e) {
  Slot ignored;
  if (e->kind == EK::CallProc)
    callProc(e->slot, e, 0, ignored);
  else if (e->kind == EK::CallPtr)
    callPointer(e, ignored);
  else
    callBuiltin(e, ignored);
}

// x = x + e: x is read before e is evaluated (e may change it), and found again after (a
// call in e may move the frame).
void Interpreter::update(const Stmt* s) {
  const Expr* x = s->exprs[0];
  auto slot = [&]() -> Slot& {
    return x->kind == EK::Global ? globals_[x->slot] : locals_[x->slot];
  };
  switch (s->kind) {
    case SK::AddInt: {
      int64_t a = slot().i;
      int64_t v = opI(s->exprs[1]);
      slot().i = Add(a, v);
      break;
    }
    case SK::SubInt: {
      int64_t a = slot().i;
      int64_t v = opI(s->exprs[1]);
      slot().i = Sub(a, v);
      break;
    }
    case SK::AddDouble: {
      double a = slot().d;
      double v = opF(s->exprs[1]);
      slot().d = a + v;
      break;
    }
    default: {
      double a = slot().d;
      double v = opF(s->exprs[1]);
      slot().d = a - v;
    }
  }
}

// s$ = s$ + a + b: the parts are evaluated first, as they may read s$ themselves.
void Interpreter::appendString(const Stmt* s) {
  if (s->exprs.size() == 2 && s->exprs[1]->kind == EK::StrLit) {
    ref(s->exprs[0])->s += *s->exprs[1]->sval;
    return;
  }
  if (s->exprs.size() == 2) {
    std::string part = evalS(s->exprs[1]);
    ref(s->exprs[0])->s += part;
    return;
  }
  std::string parts;
  for (size_t k = 1; k < s->exprs.size(); ++k) parts += evalS(s->exprs[k]);
  ref(s->exprs[0])->s += parts;
}

void Interpreter::setReturnValue(const Expr* v) {
  if (v->type.isString())
    ret_.s = evalS(v);
  else if (v->type.isFloat())
    ret_.d = evalF(v);
  else
    ret_.i = evalI(v);
}

void Interpreter::newCollection(const Stmt* s) {
  if (*s->word == "static" && ref(s->decls[0].target)->o) return;  // kept between calls
  std::shared_ptr<Object> made;
  if (s->kind == SK::NewList) {
    auto l = std::make_shared<ListValue>();
    l->elem = s->decls[0].target->type;
    made = std::move(l);
  } else {
    auto m = std::make_shared<MapValue>();
    m->elem = s->decls[0].target->type;
    made = std::move(m);
  }
  ref(s->decls[0].target)->o = std::move(made);
}

Interpreter::Flow Interpreter::whileLoop(const Stmt* s) {
  while (evalI(s->exprs[0])) {
    bool stop = false;
    Flow f = loopBody(s->blocks[0], stop);
    if (stop) return f;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::repeatLoop(const Stmt* s) {
  do {
    bool stop = false;
    Flow f = loopBody(s->blocks[0], stop);
    if (stop) return f;
  } while (s->untilForever || !evalI(s->exprs[0]));
  return Flow::Next;
}

// Runs a loop body; `stop` is set when the loop must end, and the result is the
// flow to pass outwards.
Interpreter::Flow Interpreter::loopBody(const Block& b, bool& stop) {
  Flow f = exec(b);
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
Interpreter::Flow Interpreter::forInt(const Stmt* s) {
  const Expr* var = s->exprs[0];
  Base base = var->type.base;
  int64_t v = WrapInt(base, evalI(s->exprs[1]));
  int64_t to = evalI(s->exprs[2]);
  int64_t step = s->step;
  bool global = var->kind == EK::Global;
  auto slot = [&]() -> Slot& { return global ? globals_[var->slot] : locals_[var->slot]; };
  const Block& body = s->blocks[0];
  slot().i = v;
  while (step > 0 ? slot().i <= to : slot().i >= to) {
    for (const Stmt* st : body) {
      Flow f = execOne(st);
      if (f == Flow::Next) continue;
      if (f == Flow::Continue) break;
      if (f == Flow::Break) return --breakLevels_ > 0 ? Flow::Break : Flow::Next;
      return f;
    }
    Slot& x = slot();
    int64_t next = WrapInt(base, Add(x.i, step));
    if ((step > 0 && next < x.i) || (step < 0 && next > x.i)) break;  // wrapped past the end
    x.i = next;
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::forFloat(const Stmt* s) {
  const Expr* var = s->exprs[0];
  bool isFloat = var->type.isFloat();
  double from = isFloat ? evalF(s->exprs[1]) : static_cast<double>(evalI(s->exprs[1]));
  double to = isFloat ? evalF(s->exprs[2]) : static_cast<double>(evalI(s->exprs[2]));
  double step = isFloat ? s->fstep : static_cast<double>(s->step);
  auto load = [&]() {
    Slot* x = ref(var);
    return isFloat ? x->d : static_cast<double>(x->i);
  };
  auto store = [&](double v) {
    Slot* x = ref(var);
    if (isFloat)
      x->d = var->type.base == Base::Float ? static_cast<float>(v) : v;
    else
      x->i = WrapInt(var->type.base, RoundToInt(v));
  };
  store(from);
  while (step > 0 ? load() <= to : load() >= to) {
    bool stop = false;
    Flow f = loopBody(s->blocks[0], stop);
    if (stop) return f;
    store(load() + step);
  }
  return Flow::Next;
}

Interpreter::Flow Interpreter::forEach(const Stmt* s) {
  Slot* c = collection(s->exprs[0]);
  std::shared_ptr<Object> keep = c->o;
  if (!keep) return Flow::Next;
  if (s->exprs[0]->collection == kList) {
    auto* l = ObjectAs<ListValue>(keep.get());
    if (!l) return Flow::Next;
    for (l->cur = 0; l->cur < static_cast<int64_t>(l->items.size()); ++l->cur) {
      bool stop = false;
      Flow f = loopBody(s->blocks[0], stop);
      if (stop) return f;
    }
    if (l->cur >= static_cast<int64_t>(l->items.size())) l->cur = -1;
    return Flow::Next;
  }
  auto* m = ObjectAs<MapValue>(keep.get());
  if (!m) return Flow::Next;
  for (m->cur = m->items.begin(), m->hasCur = true; m->hasCur && m->cur != m->items.end();
       ++m->cur) {
    bool stop = false;
    Flow f = loopBody(s->blocks[0], stop);
    if (stop) return f;
  }
  m->hasCur = false;
  return Flow::Next;
}

Interpreter::Flow Interpreter::select(const Stmt* s) {
  const Expr* subject = s->exprs[0];
  size_t chosen = s->cases.size();
  if (subject->type.isString()) {
    std::string v = evalS(subject);
    for (size_t k = 0; k < s->cases.size() && chosen == s->cases.size(); ++k)
      for (auto& [a, b] : s->cases[k])
        if (b ? (v >= evalS(a) && v <= evalS(b)) : v == evalS(a)) {
          chosen = k;
          break;
        }
  } else if (subject->type.isFloat()) {
    double v = evalF(subject);
    for (size_t k = 0; k < s->cases.size() && chosen == s->cases.size(); ++k)
      for (auto& [a, b] : s->cases[k])
        if (b ? (v >= evalF(a) && v <= evalF(b)) : v == evalF(a)) {
          chosen = k;
          break;
        }
  } else {
    int64_t v = evalI(subject);
    for (size_t k = 0; k < s->cases.size() && chosen == s->cases.size(); ++k)
      for (auto& [a, b] : s->cases[k])
        if (b ? (v >= evalI(a) && v <= evalI(b)) : v == evalI(a)) {
          chosen = k;
          break;
        }
  }
  if (chosen < s->cases.size()) return exec(s->blocks[chosen]);
  if (s->hasDefault) return exec(s->blocks.back());
  return Flow::Next;
}

void Interpreter::assign(const Expr* target, const Expr* value) {
  Type t = target->type;
  if (t.isString()) {
    std::string v = evalS(value);
    ref(target)->s = std::move(v);
  } else if (t.isFloat()) {
    double v = evalF(value);
    ref(target)->d = t.base == Base::Float ? static_cast<float>(v) : v;
  } else {
    int64_t v = evalI(value);
    ref(target)->i = WrapInt(t.base, v);
  }
}

void Interpreter::declare(const Stmt* s) {
  for (const VarDecl& d : s->decls)
    if (d.init && d.target) assign(d.target, d.init);
}

void Interpreter::dim(const Stmt* s) {
  for (const VarDecl& d : s->decls) {
    if (*s->word == "static" && ref(d.target)->o) continue;  // kept between calls
    std::vector<int64_t> sizes;
    for (const Expr* e : d.dims) {
      int64_t n = evalI(e);
      if (n < 0) raise("Array index out of bounds");
      if (n >= kMaxArrayElements) raise("Out of memory");
      sizes.push_back(n + 1);
    }
    Slot* v = ref(d.target);
    auto* old = ObjectAs<ArrayValue>(v->o.get());
    auto a = std::make_shared<ArrayValue>();
    a->elem = d.target->type;
    a->dims = sizes;
    // Checked at every step: the product of several large sizes would wrap.
    int64_t total = 1;
    for (int64_t n : sizes)
      if ((total *= n) > kMaxArrayElements) raise("Out of memory");
    a->items.resize(static_cast<size_t>(total));
    for (Slot& x : a->items) initSlot(x, a->elem);
    if (s->kind == SK::ReDim && old) {
      if (old->dims.size() != sizes.size()) raise("Array index out of bounds");
      // Only the last dimension changes: copy every row's common part.
      int64_t rows = total / sizes.back(), keep = std::min(sizes.back(), old->dims.back());
      for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < keep; ++k)
          a->items[static_cast<size_t>(r * sizes.back() + k)] =
              old->items[static_cast<size_t>(r * old->dims.back() + k)];
    }
    v->o = std::move(a);
  }
}

void Interpreter::read(const Stmt* s) {
  for (const Expr* target : s->exprs) {
    if (dataPos_ >= program.data.size()) raise("No more data to read");
    const DataValue& item = program.data[dataPos_++];
    Type t = target->type;
    if (t.isString()) {
      std::string v = item.type.isString()  ? evalS(item.value)
                      : item.type.isFloat() ? FormatFloat(evalF(item.value))
                                            : std::to_string(evalI(item.value));
      ref(target)->s = std::move(v);
    } else if (item.type.isString()) {
      // A text item read into a number is converted as ValD() would.
      double v = ParseDecimal(evalS(item.value));
      if (t.isFloat())
        ref(target)->d = t.base == Base::Float ? static_cast<float>(v) : v;
      else
        ref(target)->i = WrapInt(t.base, RoundToInt(v));
    } else if (t.isFloat()) {
      double v = item.type.isFloat() ? evalF(item.value) : static_cast<double>(evalI(item.value));
      ref(target)->d = t.base == Base::Float ? static_cast<float>(v) : v;
    } else {
      int64_t v = item.type.isFloat() ? RoundToInt(evalF(item.value)) : evalI(item.value);
      ref(target)->i = WrapInt(t.base, v);
    }
  }
}

void Interpreter::debug(const Stmt* s) {
  if (!program.options.debugger) return;
  const Expr* e = s->exprs[0];
  std::string text = e->type.isString()  ? evalS(e)
                     : e->type.isFloat() ? FormatFloat(evalF(e))
                                         : std::to_string(evalI(e));
  text += "\n";
  flushOutput();
  ssize_t ignored = ::write(2, text.data(), text.size());
  (void)ignored;
}

// ---- Places ----

Slot* Interpreter::collection(const Expr* r) {
  return r->ival ? &globals_[r->slot] : &locals_[r->slot];
}

Slot* Interpreter::arrayElement(const Expr* e) {
  int64_t index[8];
  size_t n = e->args.size() - 1;
  if (n > 8) raise("Array index out of bounds");
  for (size_t k = 0; k < n; ++k) index[k] = evalI(e->args[k + 1]);
  auto* a = ObjectAs<ArrayValue>(collection(e->a0)->o.get());
  if (!a || a->dims.size() != n) raise("Array index out of bounds");
  int64_t flat = 0;
  for (size_t k = 0; k < n; ++k) {
    if (index[k] < 0 || index[k] >= a->dims[k]) raise("Array index out of bounds");
    flat = flat * a->dims[k] + index[k];
  }
  return &a->items[static_cast<size_t>(flat)];
}

Slot* Interpreter::ref(const Expr* e) {
  switch (e->kind) {
    case EK::Local: return &locals_[e->slot];
    case EK::Global: return &globals_[e->slot];
    case EK::FieldAt: {
      Slot* b = ref(e->a0);
      auto* sv = ObjectAs<StructValue>(b->o.get());
      if (!sv || static_cast<size_t>(e->slot) >= sv->fields.size()) raise("Invalid memory access");
      return &sv->fields[static_cast<size_t>(e->slot)];
    }
    case EK::ArrayElem: return arrayElement(e);
    case EK::ListCur: {
      auto* l = ObjectAs<ListValue>(collection(e->a0)->o.get());
      if (!l || l->cur < 0 || l->cur >= static_cast<int64_t>(l->items.size()))
        raise("The list has no current element");
      return &l->items[static_cast<size_t>(l->cur)];
    }
    case EK::MapElem: {
      auto* m = ObjectAs<MapValue>(collection(e->a0)->o.get());
      if (!m) raise("The list has no current element");
      if (e->args.size() == 1) {
        if (!m->hasCur || m->cur == m->items.end()) raise("The list has no current element");
        return &m->cur->second;
      }
      std::string key = evalS(e->a1);
      auto [it, added] = m->items.try_emplace(key);
      if (added) initSlot(it->second, m->elem);
      m->cur = it;
      m->hasCur = true;
      return &it->second;
    }
    default: raise("Invalid memory access");
  }
}

// ---- Values ----

int64_t Interpreter::evalI(const Expr* e) {
  switch (e->kind) {
    case EK::IntLit:
    case EK::ProcAddress: return e->ival;
    case EK::Local: return locals_[e->slot].i;
    case EK::Global: return globals_[e->slot].i;
    case EK::IAdd: {
      auto [a, b] = operandsI(e);
      return Add(a, b);
    }
    case EK::ISub: {
      auto [a, b] = operandsI(e);
      return Sub(a, b);
    }
    case EK::IMul: {
      auto [a, b] = operandsI(e);
      return Mul(a, b);
    }
    case EK::IDiv:
    case EK::IMod: return divide(e);
    case EK::IModK: return opI(e->a0) % e->ival;
    case EK::LModK: return locals_[e->slot].i % e->ival;
    case EK::LMulK: return Mul(locals_[e->slot].i, e->ival);
    case EK::LAddK: return Add(locals_[e->slot].i, e->ival);
    case EK::LSubK: return Sub(locals_[e->slot].i, e->ival);
    case EK::LEqK: return locals_[e->slot].i == e->ival;
    case EK::LNeK: return locals_[e->slot].i != e->ival;
    case EK::LLtK: return locals_[e->slot].i < e->ival;
    case EK::LGtK: return locals_[e->slot].i > e->ival;
    case EK::LLeK: return locals_[e->slot].i <= e->ival;
    case EK::LGeK: return locals_[e->slot].i >= e->ival;
    case EK::IAnd: {
      auto [a, b] = operandsI(e);
      return a & b;
    }
    case EK::IOr: {
      auto [a, b] = operandsI(e);
      return a | b;
    }
    case EK::IXor: {
      auto [a, b] = operandsI(e);
      return a ^ b;
    }
    case EK::IShl: {
      auto [a, b] = operandsI(e);
      return b < 0 || b > 63 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << b);
    }
    case EK::IShr: {
      auto [a, b] = operandsI(e);
      return b < 0 || b > 63 ? (a < 0 ? -1 : 0) : a >> b;
    }
    case EK::IEq: {
      auto [a, b] = operandsI(e);
      return a == b;
    }
    case EK::INe: {
      auto [a, b] = operandsI(e);
      return a != b;
    }
    case EK::ILt: {
      auto [a, b] = operandsI(e);
      return a < b;
    }
    case EK::IGt: {
      auto [a, b] = operandsI(e);
      return a > b;
    }
    case EK::ILe: {
      auto [a, b] = operandsI(e);
      return a <= b;
    }
    case EK::IGe: {
      auto [a, b] = operandsI(e);
      return a >= b;
    }
    case EK::FEq: {
      auto [a, b] = operandsF(e);
      return a == b;
    }
    case EK::FNe: {
      auto [a, b] = operandsF(e);
      return a != b;
    }
    case EK::FLt: {
      auto [a, b] = operandsF(e);
      return a < b;
    }
    case EK::FGt: {
      auto [a, b] = operandsF(e);
      return a > b;
    }
    case EK::FLe: {
      auto [a, b] = operandsF(e);
      return a <= b;
    }
    case EK::FGe: {
      auto [a, b] = operandsF(e);
      return a >= b;
    }
    case EK::SEq:
    case EK::SNe:
    case EK::SLt:
    case EK::SGt:
    case EK::SLe:
    case EK::SGe: return compareS(e);
    case EK::INeg: return Sub(0, opI(e->a0));
    case EK::IBitNot: return ~opI(e->a0);
    case EK::LNot: return !opI(e->a0);
    case EK::LAnd: {
      int64_t a = opI(e->a0) != 0;
      return (opI(e->a1) != 0) & a;
    }
    case EK::LOr: {
      int64_t a = opI(e->a0) != 0;
      return (opI(e->a1) != 0) | a;
    }
    case EK::LXor: {
      int64_t a = opI(e->a0) != 0;
      return (opI(e->a1) != 0) ^ a;
    }
    case EK::ToInt: return RoundToInt(opF(e->a0));
    case EK::FieldAt:
    case EK::ArrayElem:
    case EK::ListCur: return ref(e)->i;
    case EK::MapElem: return mapValue(e).i;
    case EK::CallProc: callProc(e->slot, e, 0, ret_); return ret_.i;
    case EK::CallPtr: callPointer(e, ret_); return ret_.i;
    case EK::CallBuiltin: return builtinInt(e);
    default: raise("Invalid memory access");
  }
}

double Interpreter::evalF(const Expr* e) {
  switch (e->kind) {
    case EK::FloatLit: return e->fval;
    case EK::Local: return locals_[e->slot].d;
    case EK::Global: return globals_[e->slot].d;
    case EK::FAdd: {
      auto [a, b] = operandsF(e);
      return a + b;
    }
    case EK::FSub: {
      auto [a, b] = operandsF(e);
      return a - b;
    }
    case EK::FMul: {
      auto [a, b] = operandsF(e);
      return a * b;
    }
    case EK::FDiv: {
      auto [a, b] = operandsF(e);
      return a / b;
    }
    case EK::FNeg: return -opF(e->a0);
    case EK::ToFloat: return static_cast<double>(opI(e->a0));
    case EK::FieldAt:
    case EK::ArrayElem:
    case EK::ListCur: return ref(e)->d;
    case EK::MapElem: return mapValue(e).d;
    case EK::CallProc: callProc(e->slot, e, 0, ret_); return ret_.d;
    case EK::CallPtr: callPointer(e, ret_); return ret_.d;
    case EK::CallBuiltin: return builtinFloat(e);
    default: raise("Invalid memory access");
  }
}

std::string Interpreter::evalS(const Expr* e) {
  switch (e->kind) {
    case EK::StrLit: return *e->sval;
    case EK::Local: return locals_[e->slot].s;
    case EK::Global: return globals_[e->slot].s;
    case EK::SConcat: {
      std::string a = evalS(e->a0);
      a += evalS(e->a1);
      return a;
    }
    case EK::FieldAt:
    case EK::ArrayElem:
    case EK::ListCur: return ref(e)->s;
    case EK::MapElem: return mapValue(e).s;
    case EK::CallProc: callProc(e->slot, e, 0, ret_); return std::move(ret_.s);
    case EK::CallPtr: callPointer(e, ret_); return std::move(ret_.s);
    case EK::CallBuiltin: return builtinString(e);
    default: raise("Invalid memory access");
  }
}

// Rare cases live out of line so that the evaluators stay small and fast.
const Slot& Interpreter::mapValue(const Expr* e) {
  static const Slot missing;
  if (e->args.size() == 1) return *ref(e);
  std::string key = evalS(e->a1);
  auto* m = ObjectAs<MapValue>(collection(e->a0)->o.get());
  if (!m) return missing;
  auto it = m->items.find(key);
  return it == m->items.end() ? missing : it->second;
}

int64_t Interpreter::builtinInt(const Expr* e) {
  Slot r;
  callBuiltin(e, r);
  return r.i;
}

double Interpreter::builtinFloat(const Expr* e) {
  Slot r;
  callBuiltin(e, r);
  return r.d;
}

std::string Interpreter::builtinString(const Expr* e) {
  Slot r;
  callBuiltin(e, r);
  return std::move(r.s);
}

int64_t Interpreter::divide(const Expr* e) {
  int64_t a = evalI(e->a0), b = evalI(e->a1);
  if (b == 0) raise("Division by zero");
  if (b == -1) return e->kind == EK::IDiv ? Sub(0, a) : 0;
  return e->kind == EK::IDiv ? a / b : a % b;
}

// Strings compare by code points, which for UTF-8 is byte order.
int64_t Interpreter::compareS(const Expr* e) {
  std::string a = evalS(e->a0);
  std::string b = evalS(e->a1);
  int c = a.compare(b);
  switch (e->kind) {
    case EK::SEq: return c == 0;
    case EK::SNe: return c != 0;
    case EK::SLt: return c < 0;
    case EK::SGt: return c > 0;
    case EK::SLe: return c <= 0;
    default: return c >= 0;
  }
}

// ---- Calls ----

void Interpreter::storeArg(Slot& dst, const Expr* arg, Type type) {
  if (arg->kind == EK::CollectionRef) {
    dst.o = collection(arg)->o;
  } else if (type.isString()) {
    dst.s = evalS(arg);
  } else if (type.isFloat()) {
    double v = evalF(arg);
    dst.d = type.base == Base::Float ? static_cast<float>(v) : v;
  } else {
    dst.i = WrapInt(type.base, evalI(arg));
  }
}

void Interpreter::callProc(int index, const Expr* e, size_t firstArg, Slot& ret) {
  const ProcInfo& proc = program.procs[static_cast<size_t>(index)];
  if (depth_ >= kMaxCallDepth) raise("Stack overflow");
  size_t frame = top_, n = static_cast<size_t>(proc.nLocals);
  if (stack_.size() < frame + n + 1) {
    stack_.resize((frame + n + 1) * 2);
    if (base_ != kMainFrame) locals_ = stack_.data() + base_;
  }
  top_ = frame + n;
  size_t nParams = proc.sig.params.size();
  // Arguments are evaluated in the caller's frame; nested calls use the stack above `top_`.
  for (size_t k = 0; k < nParams; ++k) {
    const Expr* a = e->args[firstArg + k];
    Type t = proc.sig.params[k];
    if (t.isInt() && a->kind != EK::CollectionRef) {
      int64_t v = WrapInt(t.base, opI(a));
      stack_[frame + k].i = v;
      continue;
    }
    Slot tmp;
    storeArg(tmp, a, t);
    Slot& dst = stack_[frame + k];
    dst.i = tmp.i;
    dst.s.swap(tmp.s);
    dst.o = std::move(tmp.o);
  }
  for (size_t k = nParams; k < n; ++k) {
    Slot& x = stack_[frame + k];
    x.i = 0;
    if (!x.s.empty()) x.s.clear();
    if (x.o) x.o.reset();
  }
  for (auto& [slot, type] : proc.structLocals)
    initSlot(stack_[frame + static_cast<size_t>(slot)], type);
  size_t savedBase = base_;
  const Stmt* savedStmt = cur_;
  base_ = frame;
  locals_ = stack_.data() + frame;
  ++depth_;
  ret_.i = 0;
  ret_.s.clear();
  if (proc.returnsAtOnce) {  // a body of one ProcedureReturn: no statement walk
    cur_ = proc.body->front();
    setReturnValue(cur_->exprs[0]);
  } else {
    exec(*proc.body);
  }
  --depth_;
  // A typed result is stored in a value of that type: it wraps like a variable would.
  if (proc.sig.ret.base == Base::Float)
    ret_.d = static_cast<float>(ret_.d);
  else if (proc.sig.ret.isInt())
    ret_.i = WrapInt(proc.sig.ret.base, ret_.i);
  if (proc.holdsObjects)
    for (size_t k = 0; k < n; ++k)
      if (stack_[frame + k].o) stack_[frame + k].o.reset();
  base_ = savedBase;
  locals_ = base_ == kMainFrame ? globals_.data() : stack_.data() + base_;
  top_ = frame;
  cur_ = savedStmt;
  if (&ret != &ret_) {
    ret.i = ret_.i;
    ret.s = std::move(ret_.s);
  }
}

void Interpreter::callPointer(const Expr* e, Slot& ret) {
  int64_t address = evalI(e->args[0]);
  int64_t index = (address - kProcAddressBase) / kProcAddressStep;
  if (address < kProcAddressBase || (address - kProcAddressBase) % kProcAddressStep != 0 ||
      index >= static_cast<int64_t>(program.procs.size()) ||
      !program.procs[static_cast<size_t>(index)].defined)
    raise("Invalid procedure address");
  const ProcInfo& proc = program.procs[static_cast<size_t>(index)];
  const Signature& want = program.protos[static_cast<size_t>(e->slot)].sig;
  if (!(proc.sig.params == want.params) || !(proc.sig.ret.isString() == want.ret.isString()) ||
      proc.sig.ret.isFloat() != want.ret.isFloat())
    raise("Invalid procedure address");
  callProc(static_cast<int>(index), e, 1, ret);
}

// Calls a procedure without parameters by its address (error handlers).
void Interpreter::callAddress(int64_t address, Slot& ret) {
  int64_t index = (address - kProcAddressBase) / kProcAddressStep;
  if (address < kProcAddressBase || (address - kProcAddressBase) % kProcAddressStep != 0 ||
      index >= static_cast<int64_t>(program.procs.size()) ||
      !program.procs[static_cast<size_t>(index)].defined ||
      !program.procs[static_cast<size_t>(index)].sig.params.empty())
    raise("Invalid procedure address");
  Expr none;
  callProc(static_cast<int>(index), &none, 0, ret);
}

void Interpreter::callBuiltin(const Expr* e, Slot& ret) {
  const Builtin& b = Builtins()[static_cast<size_t>(e->slot)];
  size_t n = e->args.size(), base = argTop_;
  if (argPool_.size() < base + n) argPool_.resize(base + n + 16);
  argTop_ = base + n;
  // Arguments go to a reused pool: nested calls take the part above `argTop_`.
  for (size_t k = 0; k < n; ++k) {
    const Expr* a = e->args[k];
    if (a->kind == EK::CollectionRef) {
      argPool_[base + k].i = reinterpret_cast<intptr_t>(collection(a));
    } else if (a->type.isString()) {
      std::string v = evalS(a);
      argPool_[base + k].s.swap(v);
    } else if (a->type.isFloat()) {
      double v = evalF(a);
      argPool_[base + k].d = v;
    } else {
      int64_t v = evalI(a);
      argPool_[base + k].i = v;
    }
  }
  struct Release {
    Interpreter& rt;
    size_t base, n;
    ~Release() {
      for (size_t k = 0; k < n; ++k)
        if (rt.argPool_[base + k].o) rt.argPool_[base + k].o.reset();
      rt.argTop_ = base;
    }
  } release{*this, base, n};
  b.fn(*this, argPool_.data() + base, static_cast<int>(n), ret, e);
}

}  // namespace kl
