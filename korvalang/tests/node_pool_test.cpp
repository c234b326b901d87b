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

}  // namespace
