#pragma once
// The evaluator's machine over one TExprRec: the typed work stack and the working pool in
// which character values are stacked (each text followed by a terminator). Shared by the
// run loop, the field reads and the built-in functions.
#include <cstdint>
#include <string_view>

#include "engine/index/expr_rec.h"

namespace qn {

constexpr std::size_t kMaxTextValue = 255;  // characters of a function's or operator's result

class ExprMachine {
 public:
  explicit ExprMachine(TExprRec& rec) : rec_(rec) {}

  const void* Run();

 private:
  // Stack and pool.
  TExprValue Pop();
  // The top `count` values, the first pushed first; valid until the next push.
  TExprValue* Args(std::int32_t count);
  void Drop(std::int32_t count);
  void PushNumber(double v, std::int32_t type);
  void PushLogical(bool v);
  // Pushes a text (which may lie in the pool, e.g. in a value just dropped), cut at its first
  // NUL and at `limit`; a text the pool cannot hold is cut to fit, reported when `report`.
  void PushText(std::string_view text, std::int32_t type, std::size_t limit, bool report);
  // Appends to the text on top without a report, up to the end of the pool.
  void AppendText(std::string_view text);
  std::string_view Text(const TExprValue& v) const;

  void Field(std::int32_t opcode, std::int32_t argCount);
  void Operator(std::int32_t opcode);
  void Function(std::int32_t code, std::int32_t argCount);
  void PushMemo(int area, std::int32_t block);

  TExprRec& rec_;
};

// trunc(v) as an integer, saturated; 0 for NaN.
long long TruncToInt(double v);

}  // namespace qn
