/*
 * Runs a compiled expression as a stack machine: literals, field reads, functions and operators
 * pop their operands from rec_.stack and push one result. Text values live in the record's working
 * pool in push order, so Pop frees a text value by moving poolTop back to its offset; this works
 * only while text is freed in stack order. Run resets stack and pool, then copies the top value
 * into rec_ so the returned pointer lasts until the next run.
 */
#include "engine/index/expr_eval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/index/expr_codes.h"
#include "engine/index/expr_machine.h"
#include "engine/storage/runtime.h"

namespace qn {

// Read by Field on every evaluation; being global, a switch to Raw stays in force until it is set
// back.
FieldSource ExprFieldSource = FieldSource::Typed;

namespace {

using namespace expr;

// Pushed in place of a quotient when the divisor is zero, with error 358 set beside it; evaluation
// carries on with this value.
constexpr double kDivideByZeroResult = 1e250;

// Char and memo are the types that occupy pool bytes, which is why Pop and Run test for them.
bool IsText(std::int32_t type) { return type == kChar || type == kMemo; }

// Plain byte order; a prefix sorts first.
int CompareText(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  // Folds compare's sign to -1, 0 or 1; char_traits<char> orders bytes as unsigned, so '\xe9'
  // sorts after 'z'.
  return (c > 0) - (c < 0);
}

}  // namespace

long long TruncToInt(double v) {
  // NaN gives 0; anything else is truncated toward zero and clamped to ±9e18, inside long long's
  // range, so the cast cannot overflow: 1e300 gives 9e18, -2.7 gives -2.
  if (std::isnan(v)) return 0;
  constexpr double kLimit = 9.0e18;
  return static_cast<long long>(std::clamp(std::trunc(v), -kLimit, kLimit));
}

const void* Evaluate(TExprRec* expr) { return expr ? ExprMachine(*expr).Run() : nullptr; }

const void* ExprMachine::Run() {
  // Restarting the pool at 0 overwrites the bytes an earlier text result pointed at.
  rec_.stack.clear();
  rec_.poolTop = 0;
  for (const TExprCell& cell : rec_.code) {
    if (cell.opcode == kStop) break;
    if (cell.opcode == kPush) {
      switch (cell.type) {
        case kChar: PushText(rec_.literals[cell.literal], kChar, kMaxTextValue, true); break;
        case kLogical: PushNumber(cell.integer, kLogical); break;
        default: PushNumber(cell.number, cell.type); break;
      }
    } else if (cell.opcode >= kField && cell.opcode < kField + 10) {
      Field(cell.opcode, cell.argCount);
    } else if (cell.opcode >= kFirstFunction && cell.opcode <= kLastFunction) {
      Function(cell.opcode, cell.argCount);
    } else {
      Operator(cell.opcode);
    }
  }
  // An empty program yields an empty text, written at the pool's start without any overflow
  // report.
  if (rec_.stack.empty()) PushText({}, kChar, 0, false);
  const TExprValue& top = rec_.stack.back();
  if (IsText(top.type)) return &rec_.pool[top.offset];
  // Logical and numeric results are copied into the record so the returned pointer does not depend
  // on the stack's storage.
  if (top.type == kLogical) {
    rec_.resultLogical = top.logical;
    return &rec_.resultLogical;
  }
  rec_.resultNumber = top.number;
  return &rec_.resultNumber;
}

TExprValue ExprMachine::Pop() {
  TExprValue v = rec_.stack.back();
  rec_.stack.pop_back();
  // Text is freed by rewinding poolTop, so the next push reuses these bytes.
  if (IsText(v.type)) rec_.poolTop = v.offset;
  return v;
}

// Values stay on the stack, keeping their pool text reserved while the caller reads it; count must
// not exceed the stack size.
TExprValue* ExprMachine::Args(std::int32_t count) { return rec_.stack.data() + rec_.stack.size() - static_cast<std::size_t>(count); }

void ExprMachine::Drop(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) Pop();
}

void ExprMachine::PushNumber(double v, std::int32_t type) {
  TExprValue value;
  value.type = type;
  value.number = v;
  // Every number also carries a truth value, nonzero meaning true.
  value.logical = v != 0;
  rec_.stack.push_back(value);
}

void ExprMachine::PushLogical(bool v) { PushNumber(v ? 1 : 0, kLogical); }

void ExprMachine::PushText(std::string_view text, std::int32_t type, std::size_t limit, bool report) {
  // Cut at the first NUL and at limit; with no NUL, find returns npos and limit alone applies.
  text = text.substr(0, std::min(text.find('\0'), limit));
  TExprValue value;
  value.type = type;
  // After a push that filled the pool, poolTop is poolSize + 1; the clamp keeps room at 0 instead
  // of wrapping.
  value.offset = std::min<std::uint32_t>(rec_.poolTop, rec_.poolSize);
  // A value takes its text and a terminator; when nothing fits, the terminator takes the
  // pool's spare last byte.
  const std::size_t room = rec_.poolSize - value.offset;
  // With poolSize 4 and an 8-character value, room is 4: error 354 is set when report is true and
  // the text becomes "ABC".
  if (text.size() + 1 > room) {
    if (report) SetError(354, "Working pool overflow [PARSER/Allocate]");
    text = text.substr(0, room > 0 ? room - 1 : 0);
  }
  if (!text.empty()) std::memmove(&rec_.pool[value.offset], text.data(), text.size());
  value.length = static_cast<std::uint32_t>(text.size());
  rec_.pool[value.offset + value.length] = '\0';
  rec_.poolTop = value.offset + value.length + 1;
  rec_.stack.push_back(value);
}

// Grows the top value in place, so it must be the latest pool allocation; one byte stays for the
// terminator and excess text is dropped with no error. With poolSize 12, appending "first line"
// then "second" to an empty value leaves "first lines".
void ExprMachine::AppendText(std::string_view text) {
  TExprValue& top = rec_.stack.back();
  const std::size_t end = top.offset + top.length;
  const std::size_t room = end + 1 < rec_.poolSize ? rec_.poolSize - end - 1 : 0;
  text = text.substr(0, std::min(text.find('\0'), room));
  if (!text.empty()) std::memmove(&rec_.pool[end], text.data(), text.size());
  top.length += static_cast<std::uint32_t>(text.size());
  rec_.pool[top.offset + top.length] = '\0';
  rec_.poolTop = top.offset + top.length + 1;
}

std::string_view ExprMachine::Text(const TExprValue& v) const { return {&rec_.pool[v.offset], v.length}; }

void ExprMachine::Operator(std::int32_t opcode) {
  // Negation always yields kNumeric, whatever the operand's type.
  if (opcode == kNotL || opcode == kNegN) {
    const TExprValue a = Pop();
    if (opcode == kNotL) PushLogical(!a.logical);
    else PushNumber(-a.number, kNumeric);
    return;
  }
  // The text views s and t point into the pool, and after Drop the push writes from the left
  // operand's offset, so every text result is formed before Drop.
  TExprValue* args = Args(2);
  const TExprValue a = args[0];
  const TExprValue b = args[1];
  const double x = a.number;
  const double y = b.number;
  // Capping each side keeps both within joined.
  const std::string_view s = Text(a).substr(0, kMaxTextValue);
  const std::string_view t = Text(b).substr(0, kMaxTextValue);
  switch (opcode) {
    case kAddCC: case kSubCC: {
      // '-' moves the trailing blanks of the left text behind the right one.
      const std::size_t kept = opcode == kAddCC ? s.size() : s.find_last_not_of(' ') + 1;
      char joined[2 * kMaxTextValue + 2];
      std::memcpy(joined, s.data(), kept);
      std::memcpy(joined + kept, t.data(), t.size());
      std::memset(joined + kept + t.size(), ' ', s.size() - kept);
      Drop(2);
      PushText({joined, s.size() + t.size()}, kChar, kMaxTextValue, true);
      return;
    }
    case kEqC: case kExactEqC: case kContainsC: case kGtC: case kLtC: case kNeC: case kLeC: case kGeC: {
      bool r = false;
      switch (opcode) {
        // Prefix test: 'ABC' = 'AB' is true, 'AB' = 'ABC' false, and an empty right side is always
        // false.
        case kEqC: r = !t.empty() && s.starts_with(t); break;
        case kExactEqC: r = s == t; break;
        // The left text is searched for inside the right one; an empty left side is false.
        case kContainsC: r = !s.empty() && t.find(s) != std::string_view::npos; break;
        case kGtC: r = CompareText(s, t) > 0; break;
        case kLtC: r = CompareText(s, t) < 0; break;
        case kNeC: r = s != t; break;
        case kLeC: r = CompareText(s, t) <= 0; break;
        default: r = CompareText(s, t) >= 0; break;
      }
      Drop(2);
      PushLogical(r);
      return;
    }
    default: break;
  }
  Drop(2);
  switch (opcode) {
    case kAddNN: PushNumber(x + y, kNumeric); break;
    // A number added to a date in either order gives a date; date minus date gives a day count,
    // date minus number a date.
    case kAddND: case kAddDN: PushNumber(x + y, kDate); break;
    case kSubNN: case kSubDD: PushNumber(x - y, kNumeric); break;
    case kSubDN: PushNumber(x - y, kDate); break;
    case kMul: PushNumber(x * y, kNumeric); break;
    case kDiv:
      if (y == 0) {
        PushNumber(kDivideByZeroResult, kNumeric);
        SetError(358, "Error during evaluation: Divide by 0 [Evaluate/Engine]");
      } else {
        PushNumber(x / y, kNumeric);
      }
      break;
    // Positive bases go through exp and log, which can miss an exact power by a rounding step;
    // other bases use std::pow.
    case kPow: PushNumber(x > 0 ? std::exp(y * std::log(x)) : std::pow(x, y), kNumeric); break;
    case kEqN: case kEqD: PushLogical(x == y); break;
    case kEqL: PushLogical(a.logical == b.logical); break;
    case kNeN: case kNeD: PushLogical(x != y); break;
    case kNeL: PushLogical(a.logical != b.logical); break;
    case kGtN: case kGtD: PushLogical(x > y); break;
    case kLtN: case kLtD: PushLogical(x < y); break;
    case kLeN: case kLeD: PushLogical(x <= y); break;
    case kGeN: case kGeD: PushLogical(x >= y); break;
    case kOrL: PushLogical(a.logical || b.logical); break;
    default: PushLogical(a.logical && b.logical); break;  // kAndL
  }
}

}  // namespace qn
