#pragma once
// Compiling dBase expressions (index keys such as UPPER(NUMBER) or SL_CLIENT+DTOS(SL_DATE),
// FOR, FILTER and WHILE conditions) into TExprRec records, and checking expression texts.
//
// Compiled records live in a process-wide list until FreeExpr; field references are bound
// to the field numbers and alias areas open at compile time. Errors go to the engine's
// error state (code 351, "Error in expression : ..." with a window on the text).
#include <string>

#include "engine/index/expr_rec.h"

namespace qn {

// The compiled expression, or nullptr after reporting the error.
TExprRec* AssignExpr(const std::string& text);
// Frees a record of the live list; nullptr or an unknown record is ignored.
void FreeExpr(TExprRec* expr);
std::string ExprSource(const TExprRec* expr);

// 0 when the text is acceptable as an index key (isKey) or as a condition; else 359 empty,
// 360 key longer than 220 characters, 361 key of type M or L, 362 condition not logical,
// or the compile's error code. Runs with error checks off and leaves no record behind.
int CheckExpr(const std::string& text, bool isKey);
int CheckCondition(const std::string& text);

// The working-pool size given to an expression whose result is a memo.
void SetMemoWidth(int width);
int MemoWidth();

}  // namespace qn
