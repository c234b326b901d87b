// Program images made by hand: a compiled program changed in one place the interpreter would
// take on trust, saved and loaded again. Each is refused; unchanged, each loads.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

Ran RunInChild(const kl::Program& program) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    _exit(kl::RunProgram(program, {}));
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

}  // namespace
