/*
 * Turns expression text into tokens, one per call to Next: quoted strings, numbers, words, and
 * one- or two-character operators. Words are upper-cased and resolved first as a field of the
 * current area, or of the area an ALIAS-> prefix names, and otherwise through the keyword table.
 * Strings, character fields and keywords add to poolBytes, while each token kind resets or sets
 * the length and decimals trackers.
 */
#include "engine/index/expr_lexer.h"

#include "engine/index/decimal_text.h"
#include "engine/index/expr_codes.h"
#include "engine/index/expr_keywords.h"
#include "engine/index/key_text.h"
#include "engine/storage/work_area.h"

namespace qn {

namespace {

// An alias written before -> is cut to this many characters before it is compared.
constexpr std::size_t kMaxAlias = 10;
constexpr int kAliasAreas = 32;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '_'; }

// Offset of a field type from kField: C, N or F, L, D, M; -1 for types expressions cannot read.
int FieldKind(char type) {
  switch (type) {
    case 'C': return 0;
    case 'N': case 'F': return 1;
    case 'L': return 2;
    case 'D': return 3;
    case 'M': return 4;
    default: return -1;
  }
}

// Returns the first area, counting from 1, whose upper-cased alias equals the word, or 0 when none
// does; Word turns that 0 into kUnknown.
int AreaWithAlias(const std::string& alias) {
  for (int a = 1; a <= kAliasAreas; ++a)
    if (WorkAreas[a] && UpperAscii(WorkAreas[a]->alias) == alias) return a;
  return 0;
}

}  // namespace

// The text ends at its first NUL or after kMaxExprText characters, whichever comes first; find
// gives npos when there is no NUL, so min picks the limit.
ExprLexer::ExprLexer(std::string_view text)
    : text_(text.substr(0, std::min(text.find('\0'), kMaxExprText))) {}

char ExprLexer::NextNonBlank() const {
  std::size_t i = pos_;
  while (At(i) == ' ' || At(i) == '\t') ++i;
  return At(i);
}

ExprToken ExprLexer::Next() {
  while (At(pos_) == ' ' || At(pos_) == '\t') ++pos_;
  const char c = At(pos_);
  // At the end of the text a default token (code 0) is returned; At yields '\0' past the end, so
  // reading c first does no harm.
  if (pos_ >= text_.size()) return {};
  if (c == '"' || c == '\'') return String(c);
  if (IsDigit(c)) return Number();
  // A word may start with '.', so ReadWord reads dotted words such as .AND. whole.
  if (IsLetter(c) || c == '.' || c == '_') return Word();
  const char d = At(pos_ + 1);
  auto two = [&](std::int32_t code) {
    pos_ += 2;
    return ExprToken{code};
  };
  if (c == '=' && d == '=') return two(expr::kExactEqual);
  // ** comes back as '^', so both spellings share one operator rule.
  if (c == '*' && d == '*') return two('^');
  if (c == '>' && d == '=') return two(expr::kGreaterEqual);
  if (c == '<' && d == '=') return two(expr::kLessEqual);
  if (c == '<' && d == '>') return two(expr::kNotEqual);
  ++pos_;
  if (c == '#') return {expr::kNotEqual};
  if (c == '$') return {expr::kContains};
  // Any other character is its own code: '(' gives 40.
  return {static_cast<unsigned char>(c)};
}

ExprToken ExprLexer::String(char quote) {
  const std::size_t end = text_.find(quote, pos_ + 1);
  // An unterminated string takes the rest of the text and yields kUnknown.
  if (end == std::string::npos) {
    pos_ = text_.size();
    return {expr::kUnknown};
  }
  literals.push_back(text_.substr(pos_ + 1, end - pos_ - 1));
  // Each literal reserves its length plus a terminator byte in the pool, so "AB" adds 3.
  poolBytes += static_cast<std::uint32_t>(literals.back().size() + 1);
  pos_ = end + 1;
  resultLength = 0;
  decimals = kDefaultDecimals;
  ExprToken t{expr::kString};
  t.literal = static_cast<std::uint32_t>(literals.size() - 1);
  return t;
}

ExprToken ExprLexer::Number() {
  const std::size_t start = pos_;
  bool point = false;
  // Accepts digits, at most one point, and any E or e; a second point ends the number and is left
  // for the next call.
  for (char c = At(pos_); IsDigit(c) || (c == '.' && !point) || c == 'E' || c == 'e'; c = At(++pos_))
    point = point || c == '.';
  resultLength = 0;
  decimals = kDefaultDecimals;
  ExprToken t{expr::kNumber};
  t.number = ParseNumber(std::string_view(text_).substr(start, pos_ - start));
  return t;
}

std::string ExprLexer::ReadWord() {
  const std::size_t start = pos_;
  while (IsWordChar(At(pos_))) ++pos_;
  return UpperAscii(std::string_view(text_).substr(start, pos_ - start));
}

ExprToken ExprLexer::Word() {
  std::string name = ReadWord();
  int area = CurrentArea;
  bool aliased = false;
  // In ALIAS->FIELD the first word names the area and the second the field; an alias that matches
  // no area leaves area 0.
  if (At(pos_) == '-' && At(pos_ + 1) == '>') {
    pos_ += 2;
    area = AreaWithAlias(name.substr(0, kMaxAlias));
    aliased = true;
    name = ReadWord();
  }
  const TWorkArea* table = area >= 1 && area <= kAreaCount ? WorkAreas[static_cast<std::size_t>(area)].get() : nullptr;
  // A name followed by '(' is never taken for a field, so it reaches the keyword table as a
  // function.
  if (table && NextNonBlank() != '(') {
    for (std::size_t i = 0; i < table->fields.size(); ++i) {
      const TFieldDesc& f = table->fields[i];
      const int kind = FieldKind(f.type);
      if (f.name != name || kind < 0) continue;
      if (f.type == 'C') {
        poolBytes += f.width + 1u;
        resultLength = f.width;
      } else if (kind == 1) {
        // The field's decimals are kept only while decimals is still kUnknownDecimals, that is,
        // when no string, number, keyword or numeric field came first; otherwise decimals becomes
        // kDefaultDecimals.
        decimals = decimals == kUnknownDecimals ? f.decimals : kDefaultDecimals;
      }
      // The base plus FieldKind gives the code, so a date field is kField + 3; the field number is
      // 1-based.
      ExprToken t{(aliased ? expr::kAliasField : expr::kField) + kind};
      t.field = static_cast<std::int32_t>(i + 1);
      t.area = area;
      return t;
    }
  }
  // An aliased name that is not a field of that area is never looked up as a keyword.
  if (aliased) return {expr::kUnknown};
  return Keyword(name);
}

ExprToken ExprLexer::Keyword(const std::string& word) {
  const expr::Keyword& k = expr::FindKeyword(word);
  // An unknown word gets the end entry, whose code is kUnknown.
  poolBytes += k.poolBytes;
  resultLength = 0;
  decimals = kDefaultDecimals;
  return {k.code};
}

}  // namespace qn
