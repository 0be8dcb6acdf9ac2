#pragma once
// The lexer of the dBase expression dialect. It reads at most 255 characters, upper-cases
// everything outside string literals and resolves words against the fields of the open
// work areas (ALIAS->FIELD for another area) and the keyword table. On the way it gathers
// what the compiler sizes the result with: the literals, the working-pool bytes and the
// length and decimals trackers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

constexpr std::size_t kMaxExprText = 255;
constexpr int kUnknownDecimals = 19;
constexpr int kDefaultDecimals = 2;

struct ExprToken {
  std::int32_t code = 0;      // a character code, a function, or an expr::Token
  double number = 0;          // kNumber
  std::uint32_t literal = 0;  // kString: index into the literals
  std::int32_t field = 0;     // field tokens: field number (1-based)
  std::int32_t area = 0;      // aliased field tokens: area number
};

class ExprLexer {
 public:
  explicit ExprLexer(std::string_view text);

  ExprToken Next();
  // Characters read so far, the look-ahead included.
  std::size_t Position() const { return pos_; }
  std::string_view Text() const { return text_; }

  std::vector<std::string> literals;
  std::uint32_t poolBytes = 0;
  int resultLength = 0;
  int decimals = kUnknownDecimals;

 private:
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  std::string ReadWord();
  ExprToken String(char quote);
  ExprToken Number();
  ExprToken Word();
  ExprToken Keyword(const std::string& word);
  char NextNonBlank() const;

  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace qn
