// A pool finds every node by its number and keeps its address, within a block and past it.
#include <gtest/gtest.h>

#include <vector>

#include "ast.h"

namespace {

TEST(NodePool, EveryNodeIsFoundByItsNumberAndStaysInPlace) {
  for (size_t count : {1, 2, 1023, 1024, 1025, 2049, 3000}) {
    kl::Ast ast;
    std::vector<kl::Expr*> added;
    for (size_t k = 0; k < count; ++k) {
      added.push_back(ast.NewExpr(kl::ExprKind::IntLit, kl::Pos{}));
      added.back()->ival = static_cast<int64_t>(k);
    }
    ASSERT_EQ(count, ast.exprs.size());
    for (size_t k = 0; k < count; ++k) {
      ASSERT_EQ(added[k], &ast.exprs[k]) << count << " " << k;
      ASSERT_EQ(static_cast<int64_t>(k), ast.exprs[k].ival);
      ASSERT_EQ(k, ast.exprs[k].id);
    }
  }
}

// What a body written at once frees (Ast::FreeFrom): the nodes made since the mark, whose
// numbers and places are used again, cleared; what came before keeps its operands.
TEST(NodePool, NodesFreedFromAMarkAreUsedAgainCleared) {
  kl::Ast ast;
  kl::Expr* kept = ast.NewExpr(kl::ExprKind::Binary, kl::Pos{});
  kl::Expr* a = ast.NewExpr(kl::ExprKind::IntLit, kl::Pos{});
  ast.SetArgs(kept, {a, a});
  const kl::Ast::Mark mark = ast.Here();
  for (int round = 0; round < 3; ++round) {
    std::vector<kl::Expr*> made;
    for (size_t k = 0; k < 2500; ++k) {
      kl::Expr* e = ast.NewExpr(kl::ExprKind::Unary, kl::Pos{});
      EXPECT_EQ(0, e->ival);
      EXPECT_TRUE(e->args.empty());
      e->ival = 7;
      ast.SetArgs(e, {kept, a, kept});
      ast.SetDeclTypeName(e, ast.names.Intern("d"));
      made.push_back(e);
    }
    for (size_t k = 0; k < made.size(); ++k) ASSERT_EQ(made[k], &ast.exprs[mark.exprs + k]);
    ast.FreeFrom(mark);
    ASSERT_EQ(mark.exprs, ast.exprs.size());
    ASSERT_EQ((std::vector<kl::Expr*>{a, a}),
              std::vector<kl::Expr*>(kept->args.begin(), kept->args.end()));
  }
  EXPECT_EQ("", ast.DeclTypeName(ast.NewExpr(kl::ExprKind::Name, kl::Pos{})));
}

}  // namespace
