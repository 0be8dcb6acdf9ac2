/*
 * Parses tokens by precedence climbing through Binary, Unary and Primary, and emits postfix cells
 * as each operator or function is reduced, checking operand types against the typing tables. Shift
 * and Reduce track the depth a shift-reduce parser's stack would reach, so nesting beyond 150
 * entries fails rather than recursing further. Errors are thrown as Failure and returned by
 * ParseExpr with the lexer's position.
 */
#include "engine/index/expr_parser.h"

#include "engine/index/expr_codes.h"
#include "engine/index/expr_typing.h"

namespace qn {

namespace {

using namespace expr;

constexpr int kMaxStackEntries = 150;
constexpr std::string_view kSyntaxError = "Syntax error";
constexpr std::string_view kStackOverflow = "Parser_stack_overflow";

struct Failure {
  std::string message;
};

class Parser {
 public:
  Parser(ExprLexer& lexer, ParsedExpr& out) : lexer_(lexer), out_(out) {}

  void Run() {
    Advance();
    out_.type = Binary(1);
    // Tokens left after a complete expression are a syntax error.
    if (look_.code != kEnd) Fail(kSyntaxError);
    Emit({kStop});
  }

 private:
  [[noreturn]] void Fail(std::string_view message) { throw Failure{std::string(message)}; }
  void Advance() { look_ = lexer_.Next(); }
  void Emit(const TExprCell& cell) { out_.code.push_back(cell); }

  // Stack bookkeeping of the equivalent shift-reduce parser: one entry per symbol, plus
  // the bottom entry.
  void Shift() {
    // The depth counts up from the bottom entry at 0, and reaching 150 fails before the next token
    // is read.
    if (++depth_ >= kMaxStackEntries) Fail(kStackOverflow);
    Advance();
  }
  // Replacing n symbols with one lowers the depth by n-1.
  void Reduce(int symbols) { depth_ -= symbols - 1; }

  std::int32_t Binary(int minLevel) {
    std::int32_t left = Unary();
    for (;;) {
      const OperatorRules* op = FindBinaryOperator(look_.code);
      if (!op || op->level < minLevel) return left;
      Shift();
      // The right side takes only tighter levels, so equal levels associate left: 1-2-3 emits push
      // 1, push 2, sub, push 3, sub.
      const std::int32_t right = Binary(op->level + 1);
      Reduce(3);
      const std::string operands{TypeLetter(left), TypeLetter(right)};
      // Apply emits the opcode after both operands' cells, which keeps the code postfix.
      left = Apply(*op, operands);
    }
  }

  std::int32_t Unary() {
    const OperatorRules* op = FindPrefixOperator(look_.code);
    if (!op) return Primary();
    Shift();
    const std::int32_t operand = Unary();
    Reduce(2);
    // Prefix operators nest, as in - -1, and bind before any binary operator sees the operand.
    return Apply(*op, std::string(1, TypeLetter(operand)));
  }

  std::int32_t Apply(const OperatorRules& op, const std::string& operands) {
    const TypeRule* rule = MatchRule(op.rules, operands);
    if (!rule) Fail("PARSER:Type mismatch in expression \"" + std::string(op.name) + "\"");
    // Opcode 0, the unary + rule, emits nothing, so the operand's cells stand alone.
    if (rule->opcode != 0) Emit({rule->opcode, static_cast<std::int32_t>(operands.size())});
    return TypeCode(rule->result);
  }

  std::int32_t Primary() {
    const ExprToken token = look_;
    const std::int32_t code = token.code;
    if (code == '(') {
      Shift();
      const std::int32_t inner = Binary(1);
      if (look_.code != ')') Fail(kSyntaxError);
      Shift();
      Reduce(3);
      return inner;
    }
    if (code >= kFirstFunction && code <= kLastFunction) return Function(code);
    TExprCell push{kPush};
    std::int32_t type = 0;
    switch (code) {
      case kString:
        push.type = type = kChar;
        push.literal = token.literal;
        break;
      case kNumber:
        push.type = type = kNumeric;
        push.number = token.number;
        break;
      case kTrue: case kFalse:
        push.type = type = kLogical;
        // The logical constant is 1 for .T. and 0 for .F.
        push.integer = code == kTrue;
        break;
      default:
        // Only codes from kField to kField+9 are read as field tokens; any other code here is a
        // syntax error.
        if (code < kField || code >= kField + 10) Fail(kSyntaxError);
        return Field(token);
    }
    Emit(push);
    Shift();
    Reduce(1);
    return type;
  }

  std::int32_t Field(const ExprToken& token) {
    const bool aliased = token.code >= kAliasField;
    const int kind = token.code - (aliased ? kAliasField : kField);
    // The field and area numbers travel as the integers of constant cells, and the field opcode
    // takes them as one or two arguments.
    Emit({kPush, 0, kLogical, 0, token.field});
    if (aliased) Emit({kPush, 0, kLogical, 0, token.area});
    Emit({token.code, aliased ? 2 : 1});
    Shift();
    Reduce(1);
    static constexpr std::int32_t kKinds[] = {kChar, kNumeric, kLogical, kDate, kMemo};
    return kKinds[kind];
  }

  std::int32_t Function(std::int32_t code) {
    const FunctionRules* fn = FindFunction(code);
    if (!fn) Fail(kSyntaxError);
    std::size_t maxArgs = 0;
    // maxArgs is the longest rule's count, so a comma past it fails at once.
    for (const TypeRule& r : fn->rules) maxArgs = std::max(maxArgs, r.operands.size());
    Shift();
    if (look_.code != '(') Fail(kSyntaxError);
    Shift();
    std::string operands;
    if (look_.code != ')') {
      for (;;) {
        operands += TypeLetter(Binary(1));
        // From the second argument on, each "list , expr" reduces three symbols to one list.
        if (operands.size() > 1) Reduce(3);
        if (look_.code != ',') break;
        if (operands.size() == maxArgs) Fail(kSyntaxError);
        Shift();
      }
    }
    bool countFits = false;
    for (const TypeRule& r : fn->rules) countFits = countFits || r.operands.size() == operands.size();
    if (look_.code != ')' || !countFits) Fail(kSyntaxError);
    Shift();
    // NAME ( ) is three symbols and NAME ( list ) is four. For STR(x,2) the operands "NN" match a
    // STR rule and {kStr, 2} is emitted.
    Reduce(operands.empty() ? 3 : 4);
    const TypeRule* rule = MatchRule(fn->rules, operands);
    if (!rule) Fail("PARSER:Type mismatch in function \"" + std::string(fn->name) + "\"");
    Emit({code, static_cast<std::int32_t>(operands.size())});
    return TypeCode(rule->result);
  }

  ExprLexer& lexer_;
  ParsedExpr& out_;
  ExprToken look_;
  int depth_ = 0;
};

}  // namespace

std::optional<ExprParseError> ParseExpr(ExprLexer& lexer, ParsedExpr& out) {
  try {
    Parser(lexer, out).Run();
  } catch (const Failure& f) {
    // Cells emitted before the failure remain in out.
    return ExprParseError{f.message, lexer.Position()};
  }
  return std::nullopt;
}

}  // namespace qn
