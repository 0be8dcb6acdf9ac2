#pragma once
// The parser of the expression dialect. It reads tokens from the lexer and, with each
// reduction, checks the operand types and emits postfix cells, so the cells come out in
// evaluation order. Precedence, lowest first, all binary levels left-associative:
//   .OR.   .AND.   = <> #   == $   < > <= >=   + -   * /   ^ **
// and the prefix .NOT., + and - bind tighter than any binary operator. The parser counts
// the entries a shift-reduce parser's stack would hold and stops beyond 150, so no text,
// however deep, runs the native stack out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/index/expr_lexer.h"
#include "engine/index/expr_rec.h"

namespace qn {

struct ExprParseError {
  std::string message;   // "Syntax error", "Parser_stack_overflow", "PARSER:Type mismatch ..."
  std::size_t position;  // characters read when it was found
};

struct ParsedExpr {
  std::vector<TExprCell> code;
  std::int32_t type = 0;  // data type code of the result
};

// Parses the whole text; the lexer keeps the literals and trackers it gathered.
std::optional<ExprParseError> ParseExpr(ExprLexer& lexer, ParsedExpr& out);

}  // namespace qn
