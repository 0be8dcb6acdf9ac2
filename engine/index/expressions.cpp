/*
 * Installs the expression compiler and evaluator entry points into the storage layer's expression
 * hooks.
 */
#include "engine/index/expressions.h"

#include "engine/index/expr_compiler.h"
#include "engine/index/expr_eval.h"
#include "engine/storage/hooks.h"

namespace qn {

void StartExpressions() {
  ExprHooks.Compile = AssignExpr;
  ExprHooks.Free = FreeExpr;
  ExprHooks.Evaluate = Evaluate;
  ExprHooks.Source = ExprSource;
}

}  // namespace qn
