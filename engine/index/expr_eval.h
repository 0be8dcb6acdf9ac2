#pragma once
// Evaluating compiled expressions against the current record.
//
// The result pointer stays valid until the next evaluation of the same record: for C and M
// results it points at NUL-terminated text in the working pool, for N and D at a double
// (a date as a Julian day number, blank 1e100), for L at a bool. One evaluation at a time:
// the engine's state is process-wide.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/index/expr_rec.h"

namespace qn {

const void* Evaluate(TExprRec* expr);

// Where field reads take their values: the area's typed record (the default, what callers
// edit) or the raw record as stored in the file.
enum class FieldSource : std::uint8_t { Typed, Raw };
extern FieldSource ExprFieldSource;

}  // namespace qn
