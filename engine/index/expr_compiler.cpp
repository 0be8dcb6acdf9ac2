/*
 * Compiles expression text by running ParseExpr over an ExprLexer. The postfix code, the literals,
 * the result type, the sizes and a zeroed working pool are packed into a TExprRec held by
 * LiveExprs. The returned pointer stays valid until FreeExpr removes it. A parse failure sets
 * error 351 with a message framed around the place of the error. CheckExpr compiles with error
 * checks off and a memo pool width of zero, then restores both settings and frees the record.
 */
#include "engine/index/expr_compiler.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/index/expr_codes.h"
#include "engine/index/expr_lexer.h"
#include "engine/index/expr_parser.h"
#include "engine/index/expr_typing.h"
#include "engine/storage/runtime.h"

namespace qn {

namespace {

constexpr std::uint16_t kSyntaxErrorCode = 351;
constexpr std::uint16_t kFirstExprError = 350;
constexpr std::uint16_t kLastExprError = 363;
constexpr std::size_t kErrorWindow = 51;
constexpr std::size_t kMaxKeyLength = 220;

std::vector<std::unique_ptr<TExprRec>> LiveExprs;
std::uint16_t MemoPoolWidth = 256;

// "Error in expression : <message>" CR LF "[<window on the text>]" CR LF " [AssignExpr]".
std::string ErrorFrame(std::string_view text, const ExprParseError& error) {
  // Errors within the first 50 characters show the text from its start. Later errors start the
  // window 51 characters before the error: an error at 73 shows characters 22 to 72.
  const std::size_t start = error.position <= kErrorWindow - 1 ? 0 : error.position - kErrorWindow;
  std::string frame = "Error in expression : " + error.message + "\r\n[";
  if (start > 0) frame += "...";
  frame += text.substr(start, kErrorWindow);
  frame += start + kErrorWindow < text.size() ? "...]" : "]";
  return frame + "\r\n [AssignExpr]";
}

std::uint16_t ResultLength(char type, const ExprLexer& lexer, std::uint16_t poolSize, int decimals) {
  switch (type) {
    // A character length is known only when the pool is exactly one byte longer than the lexer's
    // length: NAME has pool 11 and length 10, while NAME + 'x' has pool 13 and length 0.
    case 'C': return lexer.resultLength + 1 == poolSize ? static_cast<std::uint16_t>(lexer.resultLength) : 0;
    // A short or unknown length falls back to decimals + 11, which is 13 for two decimals.
    case 'N': return static_cast<std::uint16_t>(lexer.resultLength >= decimals + 2 ? lexer.resultLength : decimals + 11);
    case 'D': return 8;
    case 'L': return 1;
    default: return poolSize;
  }
}

}  // namespace

TExprRec* AssignExpr(const std::string& text) {
  // Only earlier expression errors (350 to 363) are cleared; any other pending error code stays.
  if (ErrorCode >= kFirstExprError && ErrorCode <= kLastExprError) ErrorCode = 0;
  ExprLexer lexer(text);
  ParsedExpr parsed;
  if (auto error = ParseExpr(lexer, parsed)) {
    SetError(kSyntaxErrorCode, ErrorFrame(lexer.Text(), *error));
    return nullptr;
  }
  auto rec = std::make_unique<TExprRec>();
  rec->source = text;
  rec->type = expr::TypeLetter(parsed.type);
  rec->code = std::move(parsed.code);
  rec->literals = std::move(lexer.literals);
  // A memo result gets the configured memo width. Other results get the lexer's pool bytes, capped
  // to fit in 16 bits.
  rec->poolSize = rec->type == 'M' ? MemoPoolWidth
                                   : static_cast<std::uint16_t>(std::min<std::uint32_t>(lexer.poolBytes, 0xFFFF));
  // One byte more than poolSize, filled with zeros.
  rec->pool.assign(rec->poolSize + 1u, '\0');
  // Unknown decimals fall back to the default count.
  rec->decimals = static_cast<std::uint8_t>(lexer.decimals < kUnknownDecimals ? lexer.decimals : kDefaultDecimals);
  rec->length = ResultLength(rec->type, lexer, rec->poolSize, rec->decimals);
  // LiveExprs owns the record, and the caller holds only a borrowed pointer.
  LiveExprs.push_back(std::move(rec));
  return LiveExprs.back().get();
}

void FreeExpr(TExprRec* expr) {
  // A pointer that is not in the list, including nullptr, matches nothing, so freeing twice does
  // nothing.
  std::erase_if(LiveExprs, [expr](const std::unique_ptr<TExprRec>& e) { return e.get() == expr; });
}

std::string ExprSource(const TExprRec* expr) { return expr ? expr->source : std::string(); }

int CheckExpr(const std::string& text, bool isKey) {
  // Trailing blanks are cut before the length check and the compile, so a 220-character key
  // followed by blanks passes.
  const std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
  if (trimmed.empty()) return 359;
  if (isKey && trimmed.size() > kMaxKeyLength) return 360;
  const std::uint16_t memoWidth = MemoPoolWidth;
  const bool check = SetErrorCheck(false);
  // The memo width is zero while the check runs and is restored before returning, whatever the
  // result.
  MemoPoolWidth = 0;
  TExprRec* expr = AssignExpr(trimmed);
  MemoPoolWidth = memoWidth;
  SetErrorCheck(check);
  if (!expr) return ErrorCode;
  const char type = expr->type;
  FreeExpr(expr);
  // The key rule is checked before the condition rule; both run only after a successful compile.
  if (isKey && (type == 'M' || type == 'L')) return 361;
  if (!isKey && type != 'L') return 362;
  return 0;
}

int CheckCondition(const std::string& text) { return CheckExpr(text, false); }

void SetMemoWidth(int width) { MemoPoolWidth = static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF)); }
int MemoWidth() { return MemoPoolWidth; }

}  // namespace qn
