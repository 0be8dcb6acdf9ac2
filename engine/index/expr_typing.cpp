/*
 * Constant tables give, for each binary operator, prefix operator and built-in function, the
 * operand type strings it accepts, the opcode to emit and the result type letter. The parser finds
 * an entry by token or code, builds the operand letters, and takes the first rule whose string is
 * identical. TypeLetter and TypeCode convert between letters and type codes.
 */
#include "engine/index/expr_typing.h"

#include <array>

#include "engine/index/expr_codes.h"

namespace qn::expr {

namespace {

// A number added to a date, in either order, gives a date, and two dates cannot be added.
constexpr TypeRule kAdd[] = {{"NN", kAddNN, 'N'}, {"ND", kAddND, 'D'}, {"DN", kAddDN, 'D'}, {"CC", kAddCC, 'C'}};
// A date minus a number gives a date and a date minus a date gives a number, but a number minus a
// date is refused.
constexpr TypeRule kSub[] = {{"NN", kSubNN, 'N'}, {"DN", kSubDN, 'D'}, {"DD", kSubDD, 'N'}, {"CC", kSubCC, 'C'}};
constexpr TypeRule kMulRule[] = {{"NN", kMul, 'N'}};
constexpr TypeRule kDivRule[] = {{"NN", kDiv, 'N'}};
constexpr TypeRule kPowRule[] = {{"NN", kPow, 'N'}};
// = and <> also compare logicals; the ordering operators below have no logical rule.
constexpr TypeRule kEq[] = {{"NN", kEqN, 'L'}, {"DD", kEqD, 'L'}, {"CC", kEqC, 'L'}, {"LL", kEqL, 'L'}};
constexpr TypeRule kNe[] = {{"NN", kNeN, 'L'}, {"DD", kNeD, 'L'}, {"CC", kNeC, 'L'}, {"LL", kNeL, 'L'}};
// == and $ accept only two character operands.
constexpr TypeRule kExact[] = {{"CC", kExactEqC, 'L'}};
constexpr TypeRule kIn[] = {{"CC", kContainsC, 'L'}};
constexpr TypeRule kGt[] = {{"NN", kGtN, 'L'}, {"DD", kGtD, 'L'}, {"CC", kGtC, 'L'}};
constexpr TypeRule kLt[] = {{"NN", kLtN, 'L'}, {"DD", kLtD, 'L'}, {"CC", kLtC, 'L'}};
constexpr TypeRule kLe[] = {{"NN", kLeN, 'L'}, {"DD", kLeD, 'L'}, {"CC", kLeC, 'L'}};
constexpr TypeRule kGe[] = {{"NN", kGeN, 'L'}, {"DD", kGeD, 'L'}, {"CC", kGeC, 'L'}};
constexpr TypeRule kOrRule[] = {{"LL", kOrL, 'L'}};
constexpr TypeRule kAndRule[] = {{"LL", kAndL, 'L'}};
constexpr TypeRule kNotRule[] = {{"L", kNotL, 'L'}};
constexpr TypeRule kNeg[] = {{"N", kNegN, 'N'}};
// Opcode 0 means unary + only checks for a number and emits nothing.
constexpr TypeRule kPlus[] = {{"N", 0, 'N'}};

// Binary's precedence climbing uses these levels: a higher level binds tighter, and equal levels
// associate left. The '^' entry is named for both spellings because the lexer turns ** into '^'.
constexpr std::array<OperatorRules, 15> kBinary{{
    {kOr, 1, ".OR.", kOrRule},
    {kAnd, 2, ".AND.", kAndRule},
    {'=', 3, "=", kEq},
    {kNotEqual, 3, "<>", kNe},
    {kExactEqual, 4, "==", kExact},
    {kContains, 4, "$", kIn},
    {'<', 5, "<", kLt},
    {'>', 5, ">", kGt},
    {kLessEqual, 5, "<=", kLe},
    {kGreaterEqual, 5, ">=", kGe},
    {'+', 6, "+", kAdd},
    {'-', 6, "-", kSub},
    {'*', 7, "*", kMulRule},
    {'/', 7, "/", kDivRule},
    {'^', 8, "** or ^", kPowRule},
}};

// '-' and '+' appear here and in the binary table; the parser asks this table only at the start of
// an operand.
constexpr std::array<OperatorRules, 3> kPrefix{{
    {kNot, 0, ".NOT.", kNotRule},
    {'-', 0, "Unary -", kNeg},
    {'+', 0, "Unary +", kPlus},
}};


// Function rules carry opcode 0. The parser emits the function's own code with the argument count
// and uses the rule only for checking and for the result type.
constexpr TypeRule kN_N[] = {{"N", 0, 'N'}};
constexpr TypeRule kC_N[] = {{"C", 0, 'N'}};
constexpr TypeRule kCC_N[] = {{"CC", 0, 'N'}};
constexpr TypeRule kD_C[] = {{"D", 0, 'C'}};
constexpr TypeRule kN_C[] = {{"N", 0, 'C'}};
constexpr TypeRule kC_D[] = {{"C", 0, 'D'}};
// An empty operand string matches a call with no arguments, as in DATE().
constexpr TypeRule k_D[] = {{"", 0, 'D'}};
constexpr TypeRule kD_N[] = {{"D", 0, 'N'}};
constexpr TypeRule k_L[] = {{"", 0, 'L'}};
constexpr TypeRule k_N[] = {{"", 0, 'N'}};
// IIF accepts only character branches.
constexpr TypeRule kLCC_C[] = {{"LCC", 0, 'C'}};
constexpr TypeRule kCN_C[] = {{"CN", 0, 'C'}};
constexpr TypeRule kC_C[] = {{"C", 0, 'C'}};
// MIN and MAX take two numbers or two dates and return that same type.
constexpr TypeRule kMinMax[] = {{"NN", 0, 'N'}, {"DD", 0, 'D'}};
constexpr TypeRule kNN_N[] = {{"NN", 0, 'N'}};
// STR accepts one to three numeric arguments.
constexpr TypeRule kStrRules[] = {{"N", 0, 'C'}, {"NN", 0, 'C'}, {"NNN", 0, 'C'}};
constexpr TypeRule kCNNC_C[] = {{"CNNC", 0, 'C'}};
constexpr TypeRule kCNN_C[] = {{"CNN", 0, 'C'}};

// No rule in these tables lists M, so a memo operand matches no operator or function rule.
constexpr std::array<FunctionRules, 37> kFunctions{{
    {kAbs, "ABS", kN_N}, {kAsc, "ASC", kC_N}, {kAt, "AT", kCC_N}, {kCdow, "CDOW", kD_C},
    {kChr, "CHR", kN_C}, {kCmonth, "CMONTH", kD_C}, {kCtod, "CTOD", kC_D}, {kDateFn, "DATE", k_D},
    {kDay, "DAY", kD_N}, {kDeleted, "DELETED", k_L}, {kDow, "DOW", kD_N}, {kDtoc, "DTOC", kD_C},
    {kDtos, "DTOS", kD_C}, {kIif, "IIF", kLCC_C}, {kInt, "INT", kN_N}, {kLeft, "LEFT", kCN_C},
    {kLen, "LEN", kC_N}, {kLower, "LOWER", kC_C}, {kLtrim, "LTRIM", kC_C}, {kMax, "MAX", kMinMax},
    {kMin, "MIN", kMinMax}, {kMod, "MOD", kNN_N}, {kMonth, "MONTH", kD_N}, {kRecno, "RECNO", k_N},
    {kReplicate, "REPLICATE", kCN_C}, {kRight, "RIGHT", kCN_C}, {kRound, "ROUND", kNN_N},
    {kRtrim, "RTRIM", kC_C}, {kSoundex, "SOUNDEX", kC_C}, {kSpace, "SPACE", kN_C},
    {kStr, "STR", kStrRules}, {kStuff, "STUFF", kCNNC_C}, {kSubstr, "SUBSTR", kCNN_C},
    {kTrim, "TRIM", kC_C}, {kUpper, "UPPER", kC_C}, {kVal, "VAL", kC_N}, {kYear, "YEAR", kD_N},
}};

template <std::size_t N>
const OperatorRules* FindOperator(const std::array<OperatorRules, N>& table, std::int32_t token) {
  // The search is linear, and the first entry with the token wins.
  for (const OperatorRules& op : table)
    if (op.token == token) return &op;
  return nullptr;
}

}  // namespace

const OperatorRules* FindBinaryOperator(std::int32_t token) { return FindOperator(kBinary, token); }
const OperatorRules* FindPrefixOperator(std::int32_t token) { return FindOperator(kPrefix, token); }

const FunctionRules* FindFunction(std::int32_t code) {
  for (const FunctionRules& f : kFunctions)
    if (f.code == code) return &f;
  return nullptr;
}

const TypeRule* MatchRule(std::span<const TypeRule> rules, std::string_view operands) {
  for (const TypeRule& r : rules)
    if (r.operands == operands) return &r;
  return nullptr;
}

char TypeLetter(std::int32_t typeCode) {
  switch (typeCode) {
    case kChar: return 'C';
    case kNumeric: return 'N';
    case kLogical: return 'L';
    case kDate: return 'D';
    // Any code not listed, kMemo included, gives 'M'.
    default: return 'M';
  }
}

std::int32_t TypeCode(char letter) {
  switch (letter) {
    case 'C': return kChar;
    case 'N': return kNumeric;
    case 'L': return kLogical;
    case 'D': return kDate;
    // Any other letter gives kMemo.
    default: return kMemo;
  }
}

}  // namespace qn::expr
