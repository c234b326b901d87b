// Program images made by hand: a compiled program changed in one place the interpreter would
// take on trust, saved and loaded again. Each is refused; unchanged, each loads.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>

#include "front_end.h"
#include "program_image.h"
#include "run_program.h"

namespace {

using kl::ExprKind;

std::unique_ptr<kl::Program> Compile(const std::string& text) {
  kl::MemorySources files({{"/check/main.kl", text}});
  kl::Diagnostics diags;
  return kl::CompileSource({"/check/main.kl", "/check/", {}, {}}, files, diags);
}

// The first node of a kind (a test fails when there is none).
kl::Expr* First(kl::Program& p, ExprKind kind) {
  for (size_t k = 0; k < p.ast.exprs.size(); ++k)
    if (p.ast.exprs[k].kind == kind) return &p.ast.exprs[k];
  ADD_FAILURE() << "no node of kind " << static_cast<int>(kind);
  static kl::Expr none;
  return &none;
}

kl::Stmt* First(kl::Program& p, kl::StmtKind kind) {
  for (size_t k = 0; k < p.ast.stmts.size(); ++k)
    if (p.ast.stmts[k].kind == kind) return &p.ast.stmts[k];
  ADD_FAILURE() << "no statement of kind " << static_cast<int>(kind);
  static kl::Stmt none;
  return &none;
}

struct HandMade {
  const char* what;
  const char* source;
  std::function<void(kl::Program&)> change;
};

const HandMade kCases[] = {
    {"a global slot beyond the globals",
     "Global x = 1\nProcedure P() : PrintN(Str(x)) : EndProcedure\nP()\n",
     [](kl::Program& p) { First(p, ExprKind::Global)->slot = p.nGlobals; }},
    {"a local slot beyond its frame", "Procedure P(a) : PrintN(Str(a + 1)) : EndProcedure\nP(1)\n",
     [](kl::Program& p) { First(p, ExprKind::Local)->slot = p.procs[0].nLocals; }},
    {"a node among its own operands", "x = 2\nPrintN(Str(x * x + 7))\n",
     [](kl::Program& p) {
       kl::Expr* e = First(p, ExprKind::IAdd);
       p.ast.SetArgs(e, {e, e->right});
     }},
    {"an operator without its operands", "x = 2\nPrintN(Str(x * x + 7))\n",
     [](kl::Program& p) { p.ast.SetArgs(First(p, ExprKind::IAdd), std::vector<kl::Expr*>{}); }},
    {"a fused float operation's local beyond its frame",
     "Procedure.d P(a.d) : ProcedureReturn a * 2.5 : EndProcedure\nPrintN(StrD(P(1)))\n",
     [](kl::Program& p) { First(p, ExprKind::FMulLK)->slot = p.procs[0].nLocals; }},
    {"a fused float operation's second local beyond its frame",
     "Procedure.d P(a.d, b.d) : ProcedureReturn a / b : EndProcedure\nPrintN(StrD(P(1, 2)))\n",
     [](kl::Program& p) { First(p, ExprKind::FDivLL)->ival = p.procs[0].nLocals; }},
    {"a remainder by zero", "x = 7\nPrintN(Str((x + 1) % 3))\n",
     [](kl::Program& p) { First(p, ExprKind::IModK)->ival = 0; }},
    {"a Dim without sizes", "n = 3\nDim a.i(n)\na(1) = 5\n",
     [](kl::Program& p) { First(p, kl::StmtKind::Dim)->decls[0].dims.clear(); }},
    {"a number where a list goes", "k = 5\nNewList l.i()\nAddElement(l())\n",
     [](kl::Program& p) {
       kl::Expr* call = First(p, ExprKind::CallBuiltin);
       p.ast.SetArgs(call, {First(p, ExprKind::IntLit)});
     }},
    {"an element of something that is no collection", "Dim a.i(3)\na(1) = 4\nPrintN(Str(a(1)))\n",
     [](kl::Program& p) {
       kl::Expr* e = First(p, ExprKind::ArrayElem);
       p.ast.SetArgs(e, {e->right, e->right});
     }},
    {"a library function that does not exist", "PrintN(\"x\")\n",
     [](kl::Program& p) { First(p, ExprKind::CallBuiltin)->slot = -3; }},
    {"a call of a procedure never defined", "Procedure P() : PrintN(\"p\") : EndProcedure\nP()\n",
     [](kl::Program& p) { p.procs[0].defined = false; }},
    {"a procedure with fewer slots than parameters",
     "Procedure P(a, b) : PrintN(Str(a + b)) : EndProcedure\nP(1, 2)\n",
     [](kl::Program& p) { p.procs[0].nLocals = 1; }},
    {"a structure that holds itself", "Structure Point\n  x.i\nEndStructure\nv.Point\nv\\x = 1\n",
     [](kl::Program& p) {
       p.structs[0].fields[0].type = {kl::Base::Struct, 0};
     }},
    {"a statement inside itself", "x = 1\nIf x : PrintN(\"a\") : EndIf\n",
     [](kl::Program& p) {
       kl::Stmt* s = First(p, kl::StmtKind::If);
       s->blocks[0].push_back(s);
     }},
    // A probe's counter exists only in a run that counts lines.
    {"a line probe", "x = 1\nPrintN(Str(x))\n",
     [](kl::Program& p) { First(p, kl::StmtKind::AssignInt)->kind = kl::StmtKind::Probe; }},
    {"executable lines out of order", "x = 1\nPrintN(Str(x))\n",
     [](kl::Program& p) {
       std::vector<int>& lines = p.executableLines[static_cast<size_t>(p.table.mainFile)].lines;
       std::swap(lines.front(), lines.back());
     }},
    {"a file without its list of executable lines", "x = 1\n",
     [](kl::Program& p) { p.executableLines.pop_back(); }},
};

TEST(ProgramCheck, ImagesChangedByHandAreRefused) {
  for (const HandMade& c : kCases) {
    auto program = Compile(c.source);
    ASSERT_TRUE(program) << c.what;
    EXPECT_TRUE(kl::LoadProgramImage(kl::SaveProgramImage(*program))) << c.what;
    c.change(*program);
    std::string image = kl::SaveProgramImage(*program);
    ASSERT_FALSE(image.empty()) << c.what;
    EXPECT_FALSE(kl::LoadProgramImage(image)) << c.what;
  }
}

// What a run of `program` writes to standard output and standard error, and its exit code: in
// a child process, as a damaged body ends the process.
struct Ran {
  std::string out, err;
  int code = -1;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fd);
  return text;
}

Ran RunInChild(const kl::Program& program, size_t bodyBudget = kl::BodyCache::kBudget) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    _exit(kl::RunProgram(program, {}, nullptr, bodyBudget));
  }
  close(out[1]);
  close(err[1]);
  Ran ran;
  ran.err = ReadAll(err[0]);  // small: neither pipe fills while the other is read
  ran.out = ReadAll(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// With bodies decoded on their first call, a procedure whose part of the image does not hold
// together is found when it is called, and the run ends as a damaged image does; one never
// called costs nothing and harms nothing.
TEST(ProgramCheck, ABodyDecodedOnItsFirstCallIsCheckedThen) {
  struct Case {
    const char* what;
    const char* source;
    Ran expected;
  };
  const std::string damaged(kl::kDamagedImageMessage);
  const Case cases[] = {
      {"called",
       "PrintN(\"before\")\nPrintN(StrD(P(1, 2)))\nPrintN(\"after\")\n",
       {"before\n", damaged, kl::kDamagedImageExitCode}},
      {"never called",
       "PrintN(\"before\")\nIf 0 : PrintN(StrD(P(1, 2))) : EndIf\n",
       {"before\n", "", 0}},
  };
  for (const Case& c : cases) {
    auto program = Compile(
        std::string("Procedure.d P(a.d, b.d) : ProcedureReturn a / b : EndProcedure\n") + c.source);
    ASSERT_TRUE(program) << c.what;
    First(*program, ExprKind::FDivLL)->ival = program->procs[0].nLocals;
    std::string image = kl::SaveProgramImage(*program);
    EXPECT_FALSE(kl::LoadProgramImage(image, kl::BodyLoading::kAtOnce)) << c.what;
    auto loaded = kl::LoadProgramImage(image, kl::BodyLoading::kOnFirstCall);
    ASSERT_TRUE(loaded) << c.what;
    Ran ran = RunInChild(*loaded);
    EXPECT_EQ(c.expected.out, ran.out) << c.what;
    EXPECT_EQ(c.expected.err, ran.err) << c.what;
    EXPECT_EQ(c.expected.code, ran.code) << c.what;
  }
}

// Counts the decodes and drops of the bodies it passes on.
class CountedBodies : public kl::ProcedureBodies {
 public:
  explicit CountedBodies(std::unique_ptr<kl::ProcedureBodies> inner) : inner_(std::move(inner)) {}
  const kl::Block* Load(size_t proc) override {
    ++loads;
    return inner_->Load(proc);
  }
  size_t Bytes(size_t proc) const override { return inner_->Bytes(proc); }
  void Drop(size_t proc) override {
    ++drops;
    inner_->Drop(proc);
  }
  int loads = 0, drops = 0;

 private:
  std::unique_ptr<kl::ProcedureBodies> inner_;
};

// What a run of `program` that ends at the end of its main code writes to standard output, run
// here, so that its decodes can be counted.
std::string RunHere(const kl::Program& program, size_t bodyBudget) {
  FILE* out = std::tmpfile();
  int saved = dup(1);
  dup2(fileno(out), 1);
  int code = kl::RunProgram(program, {}, nullptr, bodyBudget);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(0, code);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  return text;
}

// Thirty procedures P0 to P29, each with a Select, called through their addresses in a table.
std::string ManyProcedures() {
  std::ostringstream text;
  text << "Prototype.i Step(v)\nDim steps.i(29)\n";
  for (int k = 0; k < 30; ++k)
    text << "Procedure.i P" << k << "(v)\n  Protected r = v * 2 + " << k
         << "\n  Select v % 3\n    Case 0 : r = r + 1\n    Default : r = r - 1\n  EndSelect\n"
         << "  ProcedureReturn r\nEndProcedure\nsteps(" << k << ") = @P" << k << "()\n";
  return text.str();
}

// Each procedure called once, then again after the others; a recursion whose every level
// calls others; a loop over a list whose body calls others; a call whose arguments call
// others; a Static kept across decodes.
const char* kCallsAcrossDrops = R"(
Procedure.i Depth(n)
  If n = 0 : ProcedureReturn 0 : EndIf
  Protected here = P0(n) + P1(n)
  ProcedureReturn here + Depth(n - 1) + P2(n)
EndProcedure
Procedure.i Walk()
  Protected NewList items.i()
  Protected k, sum
  For k = 1 To 5 : AddElement(items()) : items() = k : Next
  ForEach items()
    sum = sum + P3(items()) + P4(items())
  Next
  ProcedureReturn sum
EndProcedure
Procedure.i Sum3(a, b, c)
  ProcedureReturn a + b + c
EndProcedure
Procedure.i Counted()
  Static calls = 100
  calls = calls + 1
  ProcedureReturn calls
EndProcedure
op.Step
For round = 1 To 2
  total = 0
  For k = 0 To 29
    op = steps(k)
    total = total + op(k)
  Next
  PrintN("round " + Str(round) + ": " + Str(total))
Next
PrintN("depth " + Str(Depth(6)))
PrintN("walk " + Str(Walk()))
PrintN("arguments " + Str(Sum3(P6(1), P7(2), Depth(2))))
Counted() : P5(1) : Counted()
PrintN("counted " + Str(Counted()))
)";

// A body is decoded on its call and may be dropped once no call runs it: with no room at all,
// every call of a procedure not running decodes it again, and the run is the same; with room,
// each is decoded once. Bodies decoded at the start (a run that counts lines has its probes in
// them) are never dropped.
TEST(ProgramCheck, BodiesDroppedAndDecodedAgainRunTheSame) {
  const char* expected =
      "round 1: 1295\nround 2: 1295\ndepth 138\nwalk 89\narguments 35\ncounted 103\n";
  struct Case {
    const char* what;
    kl::BodyLoading loading;
    size_t budget;
    bool decodedAgain;
  };
  const Case cases[] = {
      {"no room", kl::BodyLoading::kOnFirstCall, 0, true},
      {"room for all", kl::BodyLoading::kOnFirstCall, kl::BodyCache::kBudget, false},
      {"decoded at the start", kl::BodyLoading::kAtOnce, 0, false},
  };
  auto program = Compile(ManyProcedures() + kCallsAcrossDrops);
  ASSERT_TRUE(program);
  std::string image = kl::SaveProgramImage(*program);
  for (const Case& c : cases) {
    auto loaded = kl::LoadProgramImage(image, c.loading);
    ASSERT_TRUE(loaded) << c.what;
    auto counted = std::make_unique<CountedBodies>(std::move(loaded->bodies));
    CountedBodies& counts = *counted;
    loaded->bodies = std::move(counted);
    EXPECT_EQ(expected, RunHere(*loaded, c.budget)) << c.what;
    // 34 procedures are called: P0 to P29, Depth, Walk, Sum3 and Counted.
    if (c.decodedAgain) {
      EXPECT_GT(counts.loads, 34) << c.what;
      EXPECT_GT(counts.drops, 0) << c.what;
    } else {
      EXPECT_EQ(c.loading == kl::BodyLoading::kAtOnce ? 0 : 34, counts.loads) << c.what;
      EXPECT_EQ(0, counts.drops) << c.what;
    }
  }
}

// The error handler runs on top of the calls that failed, which never return: while it calls
// procedures that are decoded (and others dropped), theirs stay.
TEST(ProgramCheck, AnErrorHandlerRunsOnTopOfBodiesThatStay) {
  auto program = Compile(ManyProcedures() + R"(
Procedure.i Inner(v)
  Protected zero = 0
  ProcedureReturn v / zero
EndProcedure
Procedure.i Outer(v)
  Protected r = P1(v) + Inner(v)
  PrintN("not reached")
  ProcedureReturn r
EndProcedure
Procedure Handler()
  PrintN(ErrorMessage() + " at line " + Str(ErrorLine()) + ": " + Str(P0(4)) + " " + Str(P1(4)))
EndProcedure
OnErrorCall(@Handler())
PrintN(Str(Outer(3)))
)");
  ASSERT_TRUE(program);
  std::string image = kl::SaveProgramImage(*program);
  auto loaded = kl::LoadProgramImage(image, kl::BodyLoading::kOnFirstCall);
  ASSERT_TRUE(loaded);
  Ran ran = RunInChild(*loaded, 0);
  EXPECT_EQ("Division by zero at line 276: 7 8\n", ran.out);
  EXPECT_EQ("", ran.err);
  EXPECT_EQ(1, ran.code);
}

}  // namespace
