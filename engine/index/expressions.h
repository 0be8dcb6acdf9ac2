#pragma once
// Start-up of the expression layer: links the compiler and evaluator into the storage
// layer's expression hooks, so FILTER and WHILE conditions can be compiled expressions.
// Run after StartEngine, which empties the hook tables.
namespace qn {

void StartExpressions();

}  // namespace qn
