// A pool whose first block is sized to a known node count (as a program image is loaded)
// finds every node by its number and keeps its address, also past that block.
#include <gtest/gtest.h>

#include <vector>

#include "ast.h"

namespace {

TEST(NodePool, EveryNodeIsFoundByItsNumberAndStaysInPlace) {
  struct Case {
    size_t reserved, added;
  };
  const Case cases[] = {{0, 3000}, {1, 2}, {5, 5}, {5, 6}, {700, 700}, {700, 2800}, {1024, 2049}};
  for (const Case& c : cases) {
    kl::Ast ast;
    ast.exprs.Reserve(c.reserved);
    std::vector<kl::Expr*> added;
    for (size_t k = 0; k < c.added; ++k) {
      added.push_back(ast.NewExpr(kl::ExprKind::IntLit, kl::Pos{}));
      added.back()->ival = static_cast<int64_t>(k);
    }
    ASSERT_EQ(c.added, ast.exprs.size());
    for (size_t k = 0; k < c.added; ++k) {
      ASSERT_EQ(added[k], &ast.exprs[k]) << c.reserved << " " << k;
      ASSERT_EQ(static_cast<int64_t>(k), ast.exprs[k].ival);
      ASSERT_EQ(k, ast.exprs[k].id);
    }
  }
}

TEST(NodePool, ReserveAfterTheFirstNodeChangesNothing) {
  kl::Ast ast;
  kl::Stmt* first = ast.NewStmt(kl::StmtKind::Nop, kl::Pos{});
  ast.stmts.Reserve(2);
  std::vector<kl::Stmt*> added{first};
  for (int k = 0; k < 1100; ++k) added.push_back(ast.NewStmt(kl::StmtKind::Nop, kl::Pos{}));
  for (size_t k = 0; k < added.size(); ++k) ASSERT_EQ(added[k], &ast.stmts[k]) << k;
}

}  // namespace
