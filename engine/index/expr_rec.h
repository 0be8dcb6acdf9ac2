#pragma once
// TExprRec: one compiled expression, its postfix code and the scratch space its
// evaluations reuse (the work stack and the working pool).
#include <cstdint>
#include <string>
#include <vector>

namespace qn {

// One instruction: push a constant (opcode 0), end (-1), or an operator or function that
// pops `argCount` values and pushes its result.
struct TExprCell {
  std::int32_t opcode = 0;
  std::int32_t argCount = 0;
  std::int32_t type = 0;       // data type code of a pushed constant
  double number = 0;           // numeric constant
  std::int32_t integer = 0;    // logical constant, field or area number
  std::uint32_t literal = 0;   // character constant: index into TExprRec::literals
};

// A value on the work stack. Character and memo texts live in the working pool at
// `offset`, `length` bytes followed by a terminator.
struct TExprValue {
  std::int32_t type = 0;
  double number = 0;
  bool logical = false;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct TExprRec {
  std::string source;
  char type = ' ';              // result type: C, N, L, D or M
  std::uint16_t length = 0;     // result length; 0 for a character result of unknown length
  std::uint8_t decimals = 0;
  std::vector<std::string> literals;
  std::vector<TExprCell> code;
  std::uint16_t poolSize = 0;   // the limit of the working pool

  // Scratch of the evaluations, reused by each.
  std::vector<TExprValue> stack;
  std::vector<char> pool;       // poolSize bytes and one for a terminator
  std::uint32_t poolTop = 0;
  double resultNumber = 0;
  bool resultLogical = false;
};

}  // namespace qn
