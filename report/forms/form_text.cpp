/*
 * Parses form texts into templates: literal text interleaved with holes. A hole is either
 * "{Connection.Field}" or "{=expression}", optionally followed by ":format", and doubled braces
 * stand for literal braces. Expressions are parsed by recursive descent: + and - bind looser than
 * * and /, with unary minus, parentheses, Currency numbers, field references and
 * Sum(Connection.Field). Any malformed text throws TemplateError naming the whole text.
 * CollectSums then gathers each distinct summed reference of a parsed template.
 */
#include "report/forms/form_text.h"

#include <algorithm>

namespace report::forms {

namespace {

// Depth rises only at parentheses and unary minus, so "((1))" reaches depth 2. Past 32 levels the
// parse throws instead of recursing further.
constexpr int kDeepestExpr = 32;

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

class ExprParser {
 public:
  explicit ExprParser(std::string_view s) : s_(s) {}

  // Only spaces may follow the expression. For example, "1 2" fails with unexpected "2".
  Expr parse() {
    Expr e = expr(0);
    space();
    if (at_ != s_.size()) fail("unexpected \"" + std::string(s_.substr(at_)) + "\"");
    return e;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw TemplateError(what + " in \"" + std::string(s_) + "\""); }
  void space() {
    while (at_ < s_.size() && s_[at_] == ' ') ++at_;
  }
  // Skips spaces first, so operators and parentheses may be spaced freely.
  bool take(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  static Expr binary(Expr::Op op, Expr a, Expr b) {
    Expr e;
    e.op = op;
    e.args.push_back(std::move(a));
    e.args.push_back(std::move(b));
    return e;
  }
  // Left-associative: "8-2-1" becomes Sub(Sub(8,2),1), which is 5.
  Expr expr(int depth) {
    if (depth > kDeepestExpr) fail("expression nested too deeply");
    Expr e = term(depth);
    for (;;) {
      if (take('+')) e = binary(Expr::Op::Add, std::move(e), term(depth));
      else if (take('-')) e = binary(Expr::Op::Sub, std::move(e), term(depth));
      else return e;
    }
  }
  Expr term(int depth) {
    Expr e = factor(depth);
    for (;;) {
      if (take('*')) e = binary(Expr::Op::Mul, std::move(e), factor(depth));
      else if (take('/')) e = binary(Expr::Op::Div, std::move(e), factor(depth));
      else return e;
    }
  }
  // Takes letters, digits, '_' and dots, and may return an empty view.
  std::string_view name() {
    space();
    const std::size_t start = at_;
    while (at_ < s_.size() && (IsNameChar(s_[at_]) || s_[at_] == '.')) ++at_;
    return s_.substr(start, at_ - start);
  }
  Expr factor(int depth) {
    if (depth > kDeepestExpr) fail("expression nested too deeply");
    Expr e;
    if (take('(')) {
      e = expr(depth + 1);
      if (!take(')')) fail("missing \")\"");
      return e;
    }
    if (take('-')) {
      e.op = Expr::Op::Neg;
      e.args.push_back(factor(depth + 1));
      return e;
    }
    space();
    // Digits and dots are taken greedily, so "1.2.3" is collected whole, and Currency::Parse
    // decides whether it is a number.
    if (at_ < s_.size() && ((s_[at_] >= '0' && s_[at_] <= '9') || s_[at_] == '.')) {
      const std::size_t start = at_;
      while (at_ < s_.size() && ((s_[at_] >= '0' && s_[at_] <= '9') || s_[at_] == '.')) ++at_;
      const auto n = data::Currency::Parse(s_.substr(start, at_ - start));
      if (!n) fail("bad number");
      e.number = *n;
      return e;
    }
    const std::string_view word = name();
    // "Sum" is a function only when "(" follows. Otherwise the word falls to the field check,
    // which fails because it has no dot.
    if (word == "Sum" && take('(')) {
      e.op = Expr::Op::Sum;
      e.ref = ref(name());
      if (e.ref.isParam()) fail("a parameter cannot be summed");
      if (!take(')')) fail("missing \")\"");
      return e;
    }
    e.op = Expr::Op::Field;
    e.ref = ref(word);
    return e;
  }
  FieldRef ref(std::string_view word) {
    if (!IsFieldReference(word)) fail("expected Connection.Field");
    return ParseFieldReference(word);
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

// Depth-first walk that adds each Sum's reference once, in first-seen order.
void Collect(const Expr& e, std::vector<FieldRef>& out) {
  if (e.op == Expr::Op::Sum && std::find(out.begin(), out.end(), e.ref) == out.end()) out.push_back(e.ref);
  for (const Expr& a : e.args) Collect(a, out);
}

}  // namespace

// Needs exactly one dot with name characters on both sides: "Invoice.Name" passes; ".Name",
// "Invoice." and "A.B.C" fail.
bool IsFieldReference(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return IsNameChar(c) || c == '.'; }) &&
         text.find('.', dot + 1) == std::string_view::npos;
}

FieldRef ParseFieldReference(std::string_view text) {
  if (!IsFieldReference(text)) throw TemplateError("\"" + std::string(text) + "\" is not Connection.Field");
  const auto dot = text.find('.');
  return {std::string(text.substr(0, dot)), std::string(text.substr(dot + 1))};
}

Template ParseTemplate(std::string_view text) {
  Template t;
  Segment current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "{{" and "}}" become single literal braces.
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      current.literal += c;
      ++i;
      continue;
    }
    if (c == '}') throw TemplateError("a \"}\" without its \"{\"");
    if (c != '{') {
      current.literal += c;
      continue;
    }
    // The first "}" closes the hole, so any "{" before it is part of the hole's text.
    const auto close = text.find('}', i);
    if (close == std::string_view::npos) throw TemplateError("a \"{\" without its \"}\"");
    std::string_view inside = text.substr(i + 1, close - i - 1);
    // The last colon splits off the format: "Detail.Hours:0.00" gives the format "0.00".
    const auto colon = inside.rfind(':');
    if (colon != std::string_view::npos) {
      current.format = std::string(inside.substr(colon + 1));
      if (current.format.empty()) throw TemplateError("an empty format after \":\"");
      inside = inside.substr(0, colon);
    }
    current.hasValue = true;
    if (!inside.empty() && inside[0] == '=') {
      current.isExpr = true;
      current.expr = ExprParser(inside.substr(1)).parse();
    } else {
      current.expr.op = Expr::Op::Field;
      current.expr.ref = ParseFieldReference(inside);
    }
    // Each value segment carries the literal text before it; a fresh segment starts after the
    // hole.
    t.push_back(std::move(current));
    current = Segment();
    i = close;
  }
  // A trailing literal, or an empty text, gets its own segment, so the template returned always
  // has at least one segment.
  if (!current.literal.empty() || t.empty()) t.push_back(std::move(current));
  return t;
}

void CollectSums(const Template& t, std::vector<FieldRef>& out) {
  for (const Segment& s : t)
    if (s.hasValue) Collect(s.expr, out);
}

}  // namespace report::forms
