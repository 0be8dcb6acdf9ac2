#pragma once
// The type rules of the expression dialect: for each operator and built-in function, the
// operand types it accepts, the opcode emitted for them and the result type. Types are
// written as letters C, N, L, D, M.
#include <cstdint>
#include <span>
#include <string_view>

namespace qn::expr {

struct TypeRule {
  std::string_view operands;  // one letter per operand, in order
  std::int32_t opcode;        // 0: nothing is emitted (unary +)
  char result;
};

struct OperatorRules {
  std::int32_t token;
  int level;              // binary precedence, 1 (.OR.) binds loosest; 0 for prefix operators
  std::string_view name;  // as type-mismatch messages show it
  std::span<const TypeRule> rules;
};

struct FunctionRules {
  std::int32_t code;
  std::string_view name;
  std::span<const TypeRule> rules;  // one per accepted argument list
};

const OperatorRules* FindBinaryOperator(std::int32_t token);
const OperatorRules* FindPrefixOperator(std::int32_t token);
const FunctionRules* FindFunction(std::int32_t code);

// The rule for these operand types, or nullptr.
const TypeRule* MatchRule(std::span<const TypeRule> rules, std::string_view operands);

char TypeLetter(std::int32_t typeCode);
std::int32_t TypeCode(char letter);

}  // namespace qn::expr
