/*
 * Tests the expression compiler with two tables open. It covers the postfix opcodes the parser
 * emits, how fields and aliases are bound, the result type and sizes stored in each record, and
 * the texts of syntax and type errors with their window. It also covers the depth limits,
 * CheckExpr's codes, and how the error state and exception mode react. The helpers free each
 * record they compile and check that a failure sets code 351.
 */
#include "engine/index/expr_compiler.h"

#include <gtest/gtest.h>

#include "engine/index/expr_codes.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::createTable;

class ExprCompilerTest : public testing_support::EngineTest {
 protected:
  // Area 1: FIELDS (NAME C 10, AMOUNT N 10.2, QTY N 5, PAID L, DUE D, NOTES M, UPPER C 4);
  // area 2: alias OTHER (CODE C 3).
  void openTables() {
    // The field order sets the field numbers (NAME is 1). The field named UPPER tests a field
    // whose name is also a function name.
    createTable(dir.file("fields.dbf"), {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0},
                                         {"PAID", 'L', 1, 0}, {"DUE", 'D', 8, 0}, {"NOTES", 'M', 10, 0},
                                         {"UPPER", 'C', 4, 0}});
    createTable(dir.file("other.dbf"), {{"CODE", 'C', 3, 0}});
    // OTHER is opened in area 2 first. Area 1 is then selected, so names without an alias bind to
    // FIELDS.
    Select(2);
    USE(dir.file("other.dbf") + " alias other exclusive");
    Select(1);
    USE(dir.file("fields.dbf") + " exclusive");
    ASSERT_EQ(ErrorCode, 0);
  }

  // The opcodes of the compiled cells, pushes as 0.
  std::vector<int> codes(const std::string& text) {
    // An empty list means the text did not compile.
    TExprRec* e = AssignExpr(text);
    if (!e) return {};
    std::vector<int> out;
    for (const TExprCell& c : e->code) out.push_back(c.opcode);
    FreeExpr(e);
    return out;
  }

  // The error detail of a text that must not compile.
  std::string failure(const std::string& text) {
    // ErrorCode is reset so that 351 can only come from this compile.
    ErrorCode = 0;
    TExprRec* e = AssignExpr(text);
    EXPECT_EQ(e, nullptr) << text;
    FreeExpr(e);
    EXPECT_EQ(ErrorCode, 351) << text;
    return TakeErrorDetail();
  }

  // Builds the frame without a leading "...". The window argument carries the closing "]" and any
  // "..." itself.
  std::string frame(const std::string& message, const std::string& window) {
    return "Error in expression : " + message + "\r\n[" + window + "\r\n [AssignExpr]";
  }
};

TEST_F(ExprCompilerTest, PostfixCodeFollowsPrecedence) {
  using namespace expr;
  // Each list shows pushes as 0 and ends with -1 (kStop). The cases show that power is
  // left-associative, that unary minus is applied before '^', that unary plus emits nothing, that
  // $ and == bind tighter than =, that SUBS stands for SUBSTR, and that a doubled quote inside a
  // string stops the compile.
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"1+2*3", {0, 0, 0, kMul, kAddNN, -1}},
      {"2^3^2", {0, 0, kPow, 0, kPow, -1}},
      {"2**3", {0, 0, kPow, -1}},
      {".T. .OR. .F. .AND. .T.", {0, 0, 0, kAndL, kOrL, -1}},
      {".NOT. .T. = .F.", {0, kNotL, 0, kEqL, -1}},
      {"-2^2", {0, kNegN, 0, kPow, -1}},
      {"+2", {0, -1}},
      {"1-2-3", {0, 0, kSubNN, 0, kSubNN, -1}},
      {"(1+2)*3", {0, 0, kAddNN, 0, kMul, -1}},
      {"'a' $ 'b' = 'a' == 'b'", {0, 0, kContainsC, 0, 0, kExactEqC, kEqL, -1}},
      {"1 < 2 .AND. 3 # 4", {0, 0, kLtN, 0, 0, kNeN, kAndL, -1}},
      {"SUBSTR('ABC',1,2)", {0, 0, 0, kSubstr, -1}},
      {"SUBS('ABC',1,2)", {0, 0, 0, kSubstr, -1}},
      {"date() - 1", {kDateFn, 0, kSubDN, -1}},
      {"STR(1)", {0, kStr, -1}},
      {"STR(1,8)", {0, 0, kStr, -1}},
      {"STR(1,8,2)", {0, 0, 0, kStr, -1}},
      {"  'it''s'  ", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(codes(text), expected) << text;
}

TEST_F(ExprCompilerTest, FieldsAndAliases) {
  openTables();
  using namespace expr;
  TExprRec* e = AssignExpr("other->code + name");
  ASSERT_NE(e, nullptr);
  // An aliased field takes three cells: its field number, its area number, then kAliasField with
  // two arguments. A plain field takes two: its number, then kField.
  ASSERT_EQ(e->code.size(), 7u);
  EXPECT_EQ(e->code[0].integer, 1) << "field number";
  EXPECT_EQ(e->code[1].integer, 2) << "area number";
  EXPECT_EQ(e->code[2].opcode, kAliasField);
  EXPECT_EQ(e->code[2].argCount, 2);
  EXPECT_EQ(e->code[3].integer, 1);
  EXPECT_EQ(e->code[4].opcode, kField);
  FreeExpr(e);
  // Without a parenthesis, UPPER binds to the field. UPPER followed by a blank and a parenthesis
  // is still the function.
  EXPECT_EQ(codes("UPPER"), (std::vector<int>{0, kField, -1})) << "a field named like a function";
  EXPECT_EQ(codes("UPPER (NAME)"), (std::vector<int>{0, kField, kUpper, -1}));
  // The offset after kField is the field's type: +1 numeric, +2 logical, +3 date.
  EXPECT_EQ(codes("AMOUNT-QTY"), (std::vector<int>{0, kField + 1, 0, kField + 1, kSubNN, -1}));
  EXPECT_EQ(codes("paid .and. due > date()"), (std::vector<int>{0, kField + 2, 0, kField + 3, kDateFn, kGtD, kAndL, -1}));
}

TEST_F(ExprCompilerTest, ResultTypeAndSize) {
  openTables();
  const struct {
    const char* text;
    char type;
    int length;
    int decimals;
    int pool;
  } cases[] = {
      {"NAME", 'C', 10, 2, 11},
      {"UPPER(NAME)", 'C', 10, 2, 11},
      {"NAME + 'x'", 'C', 0, 2, 13},
      {"DTOS(DUE)", 'C', 0, 2, 9},
      {"AMOUNT", 'N', 13, 2, 0},
      {"QTY", 'N', 11, 0, 0},
      {"QTY + 1", 'N', 13, 2, 0},
      {"DUE", 'D', 8, 2, 0},
      {"PAID", 'L', 1, 2, 0},
      {"NOTES", 'M', 256, 2, 256},
      {"STR(QTY)", 'C', 0, 2, 256},
  };
  for (const auto& c : cases) {
    TExprRec* e = AssignExpr(c.text);
    ASSERT_NE(e, nullptr) << c.text;
    EXPECT_EQ(e->type, c.type) << c.text;
    EXPECT_EQ(e->length, c.length) << c.text;
    EXPECT_EQ(e->decimals, c.decimals) << c.text;
    EXPECT_EQ(e->poolSize, c.pool) << c.text;
    EXPECT_EQ(ExprSource(e), c.text);
    FreeExpr(e);
  }
}

TEST_F(ExprCompilerTest, SyntaxErrors) {
  openTables();
  const char* texts[] = {
      "SUB(NAME,1,3)", "SUBSTR(NAME,2)", "SUBSTR(NAME,1,2,3)", "STR(1,2,3,4)", "A.AND.B", "DELETED().AND.X",
      ".5", "'abc", "1 +", "()", "DATE", "1 2", "NAME(1)", "NOBODY->NAME", "OTHER->NAME", "1 = = 2", "@",
      "UPPER()", "",
  };
  for (const char* text : texts) failure(text);
  // Spaces around .AND. and a known field make the text compile, although "DELETED().AND.X" is
  // rejected.
  EXPECT_NE(AssignExpr("DELETED() .AND. PAID"), nullptr);
  // A leading digit is needed: "0.5" compiles while ".5" fails.
  EXPECT_NE(AssignExpr("0.5"), nullptr);
}

TEST_F(ExprCompilerTest, ErrorTexts) {
  EXPECT_EQ(failure("1 +"), frame("Syntax error", "1 +]"));
  EXPECT_EQ(failure("1 < 2 = 3"), frame("PARSER:Type mismatch in expression \"=\"", "1 < 2 = 3]"));
  EXPECT_EQ(failure("1 = 2 < 3"), frame("PARSER:Type mismatch in expression \"=\"", "1 = 2 < 3]"));
  EXPECT_EQ(failure("'a' ^ 2"), frame("PARSER:Type mismatch in expression \"** or ^\"", "'a' ^ 2]"));
  EXPECT_EQ(failure("-'a'"), frame("PARSER:Type mismatch in expression \"Unary -\"", "-'a']"));
  // '#' is reported under the name "<>", and SUBS under its full name SUBSTR.
  EXPECT_EQ(failure("1 # 'a'"), frame("PARSER:Type mismatch in expression \"<>\"", "1 # 'a']"));
  EXPECT_EQ(failure("SUBS(1,1,1)"), frame("PARSER:Type mismatch in function \"SUBSTR\"", "SUBS(1,1,1)]"));
  // IIF with numeric branches is rejected, matching the evaluator, which always pushes IIF's
  // result as text.
  EXPECT_EQ(failure("IIF(.T.,1,2)"), frame("PARSER:Type mismatch in function \"IIF\"", "IIF(.T.,1,2)]"));
  EXPECT_EQ(failure("MAX(1,DATE())"), frame("PARSER:Type mismatch in function \"MAX\"", "MAX(1,DATE())]"));

  // The window shows 51 characters around the place of the error.
  const std::string tail(60, '1');
  // An early error starts the window at 0. The 4 + 47 = 51 characters are followed by "..."
  // because more text follows.
  EXPECT_EQ(failure("1 ) " + tail), frame("Syntax error", "1 ) " + tail.substr(0, 47) + "...]"));
  const std::string head = std::string(70, ' ') + "1 + )";
  // The 75-character head puts the window start at 24, so "..." appears on both sides: text comes
  // before the window and " 2" comes after it.
  EXPECT_EQ(failure(head + " 2"), frame("Syntax error", "..." + head.substr(head.size() - 51 + 0, 51) + "...]"));
  const std::string late = std::string(70, ' ') + "1 +";
  // The window reaches the end of the text, so it closes with no trailing "...".
  EXPECT_EQ(failure(late), frame("Syntax error", "..." + late.substr(late.size() - 51) + "]"));
}

TEST_F(ExprCompilerTest, DepthIsBounded) {
  const auto nested = [](int n) { return std::string(static_cast<std::size_t>(n), '(') + "1" + std::string(static_cast<std::size_t>(n), ')'); };
  EXPECT_NE(AssignExpr(nested(100)), nullptr);
  // 127 pairs of parentheses plus the digit make exactly 255 characters.
  EXPECT_NE(AssignExpr(nested(127)), nullptr) << "the deepest nesting 255 characters can hold";
  // 255 opening parentheses or 255 unary minus signs overflow the parser stack rather than hitting
  // the length limit.
  EXPECT_NE(failure(std::string(255, '(')).find("Parser_stack_overflow"), std::string::npos);
  EXPECT_NE(failure(std::string(255, '-')).find("Parser_stack_overflow"), std::string::npos);
  std::string chain = "1";
  while (chain.size() < 250) chain += "+1";
  EXPECT_NE(AssignExpr(chain), nullptr) << "a left-associative chain keeps the stack flat";
  // The '+' sits at the 256th character and is never read, so the text compiles as "1".
  EXPECT_NE(AssignExpr("1" + std::string(254, ' ') + "+"), nullptr) << "only 255 characters are read";
}

TEST_F(ExprCompilerTest, CheckExpr) {
  openTables();
  EXPECT_EQ(CheckExpr("   ", true), 359);
  EXPECT_EQ(CheckExpr(std::string(221, 'A'), true), 360);
  // The 218 characters plus two quotes make exactly 220, the longest key allowed.
  EXPECT_EQ(CheckExpr("'" + std::string(218, 'A') + "'   ", true), 0) << "trailing blanks do not count";
  EXPECT_EQ(CheckExpr("PAID", true), 361);
  EXPECT_EQ(CheckExpr("NOTES", true), 361);
  EXPECT_EQ(CheckExpr("NAME", false), 362);
  EXPECT_EQ(CheckExpr("UPPER(NAME)+DTOS(DUE)", true), 0);
  EXPECT_EQ(CheckCondition("PAID .AND. QTY > 1"), 0);
  // Error checks are on before the call and must be on again after CheckExpr switches them off.
  ErrorCheck = true;
  EXPECT_EQ(CheckExpr("1 +", true), 351);
  EXPECT_TRUE(ErrorCheck) << "restored";
  EXPECT_EQ(MemoWidth(), 256) << "restored";
}

TEST_F(ExprCompilerTest, ErrorStateAndExceptions) {
  // 358 lies in the expression error range, so a new compile clears it, while 215 below stays.
  ErrorCode = 358;
  TExprRec* e = AssignExpr("1");
  EXPECT_EQ(ErrorCode, 0) << "an earlier expression error is cleared";
  FreeExpr(e);
  FreeExpr(e);  // unknown now: ignored
  FreeExpr(nullptr);
  ErrorCode = 215;
  FreeExpr(AssignExpr("1"));
  EXPECT_EQ(ErrorCode, 215) << "other errors stay";
  SetErrorCheck(true);
  // With error checks and exception mode both on, a failed compile throws EQuenError instead of
  // returning nullptr.
  SetExceptionMode(true);
  try {
    AssignExpr("1 +");
    ADD_FAILURE() << "no exception";
  } catch (const EQuenError& error) {
    EXPECT_NE(std::string(error.what()).find("Syntax error"), std::string::npos);
  }
  // Both modes are switched back off so that later tests see the usual error state.
  SetExceptionMode(false);
  SetErrorCheck(false);
}

}  // namespace
