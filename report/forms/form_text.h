#pragma once
// The templates of form texts and bar codes (see form.h): literal text with placeholders in
// braces; "{{" and "}}" stand for literal braces. A placeholder is a reference
// "Connection.Field" ("Param.Name" for a parameter) or "=" and an expression, either with an
// optional ":format" after it. Expressions are arithmetic over money-exact numbers:
//   expr   = term { ("+" | "-") term }     term   = factor { ("*" | "/") factor }
//   factor = number | reference | "Sum(" reference ")" | "(" expr ")" | "-" factor
// Formats: "money" (the user's money format), "date" (the short date), "yesno", or a number
// picture such as "0.00" or ",0.00" (number_format.h).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/currency.h"

namespace report::forms {

class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FieldRef {
  std::string connection, field;  // connection "Param": a parameter
  bool isParam() const { return connection == "Param"; }
  std::string text() const { return connection + "." + field; }
  bool operator==(const FieldRef&) const = default;
};

struct Expr {
  enum class Op : std::uint8_t { Number, Field, Sum, Add, Sub, Mul, Div, Neg };
  Op op = Op::Number;
  data::Currency number;
  FieldRef ref;             // Field and Sum
  std::vector<Expr> args;   // operands of Add to Neg
};

struct Segment {
  std::string literal;  // text before the placeholder (or the whole tail)
  bool hasValue = false;
  bool isExpr = false;  // `expr` holds the value; otherwise `expr.ref` is a plain reference
  Expr expr;
  std::string format;
};
using Template = std::vector<Segment>;

// Throws TemplateError naming what is wrong.
Template ParseTemplate(std::string_view text);
// "Connection.Field": two names of letters, digits and "_" joined by one ".".
bool IsFieldReference(std::string_view text);
FieldRef ParseFieldReference(std::string_view text);  // TemplateError when it is not one
// Every Sum(...) reference of the template, in order, without repeats.
void CollectSums(const Template& t, std::vector<FieldRef>& out);

}  // namespace report::forms
