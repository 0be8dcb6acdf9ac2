/*
 * Checks the evaluator end to end: each case compiles text with AssignExpr, runs Evaluate, renders
 * the result by the compiled type and compares it with the expected string. Table tests build
 * FIELDS with two records, the second holding negative numbers, a blank date and memo block 0, and
 * read it through both field sources. Other tests cover the divide-by-zero and pool-overflow
 * errors, memo text, aliased areas and the hooks filters use.
 */
#include "engine/index/expr_eval.h"

#include <gtest/gtest.h>

#include <charconv>

#include "engine/index/expr_compiler.h"
#include "engine/index/expressions.h"
#include "engine/index/julian.h"
#include "engine/storage/dates.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/runtime.h"
#include "engine/storage/memo.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/work_area.h"
#include "tests/testing.h"

namespace {

using namespace qn;
using testing_support::appendRecord;
using testing_support::createTable;

class ExprEvalTest : public testing_support::EngineTest {
 protected:
  // The date cases below depend on these settings, with CenturyOn off until one case turns it on.
  void SetUp() override {
    EngineTest::SetUp();
    StartExpressions();
    SetDateStyle(0);
    CenturyOn = false;
  }
  void TearDown() override {
    // ExprFieldSource is process-wide, so a test that switches it to Raw would otherwise carry Raw
    // into later tests.
    ExprFieldSource = FieldSource::Typed;
    EngineTest::TearDown();
  }

  // The value as text: C and M as they are, N shortest, L .T./.F., D as DTOS.
  std::string eval(const std::string& text) {
    TExprRec* e = AssignExpr(text);
    // A compile failure comes back as its error detail in angle brackets, so the failing
    // expectation shows the reason.
    if (!e) return "<" + TakeErrorDetail() + ">";
    const void* result = Evaluate(e);
    std::string out;
    switch (e->type) {
      case 'N': {
        char buf[64];
        // to_chars with no precision gives the shortest text that reads back the same double: 3.5
        // prints as "3.5", 1e250 as "1e+250".
        out.assign(buf, std::to_chars(buf, buf + sizeof buf, *static_cast<const double*>(result)).ptr);
        break;
      }
      case 'D': out = JulianToDtos(*static_cast<const double*>(result)); break;
      case 'L': out = *static_cast<const bool*>(result) ? ".T." : ".F."; break;
      default: out = static_cast<const char*>(result);
    }
    // Out is filled before FreeExpr because the result points into storage owned by e.
    FreeExpr(e);
    return out;
  }

  void check(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (auto [text, expected] : cases) EXPECT_EQ(eval(text), expected) << text;
  }

  // FIELDS: NAME C 10, AMOUNT N 10.2, QTY N 5, PAID L, DUE D, NOTES M.
  void openFields(bool withRecords) {
    createTable(dir.file("fields.dbf"), {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0},
                                         {"PAID", 'L', 1, 0}, {"DUE", 'D', 8, 0}, {"NOTES", 'M', 10, 0}});
    USE(dir.file("fields.dbf") + " exclusive");
    ASSERT_EQ(ErrorCode, 0);
    if (!withRecords) return;
    // The memo column takes block numbers; they read empty until a memo file is open, and block 0
    // on the second record names no memo.
    ASSERT_TRUE(appendRecord({"Smith", "12.5", "3", "T", "03/09/26", "7"}));
    ASSERT_TRUE(appendRecord({"jones", "-4", "-12", "F", "  /  /  ", "0"}));
    GoTop();
  }
};

// '-2^2' giving 4 shows negation applied before the power, and ROUND guards 2^10 because the power
// goes through exp and log. A blank date, stored as 1e100, compares greater than any real date.
TEST_F(ExprEvalTest, Operators) {
  check({
      {"1+2*3", "7"}, {"7/2", "3.5"}, {"2-5", "-3"}, {"-2^2", "4"}, {"ROUND(2^10, 6)", "1024"},
      {"(1+2)*3", "9"}, {"-(3)", "-3"},
      {"'ABC' = 'AB'", ".T."}, {"'AB' = 'ABC'", ".F."}, {"'ABC' = ''", ".F."}, {"'ABC' == 'AB'", ".F."},
      {"'AB' == 'AB'", ".T."}, {"'ABC' <> 'AB'", ".T."}, {"'ABC' # 'ABC'", ".F."},
      {"'AB ' - 'CD'", "ABCD "}, {"'AB ' + 'CD'", "AB CD"}, {"'  ' - 'X'", "X  "},
      {"'ab' $ 'xaby'", ".T."}, {"'' $ 'abc'", ".F."}, {"'abz' $ 'xaby'", ".F."},
      {"'b' < 'ab'", ".F."}, {"'ab' < 'abc'", ".T."}, {"'abc' >= 'abc'", ".T."}, {"'abd' > 'abc'", ".T."},
      {"'abc' <= 'abd'", ".T."}, {"'\xe9' > 'z'", ".T."},
      {"1 <> 2", ".T."}, {"1 = 1", ".T."}, {"1 <= 1", ".T."}, {"2 >= 3", ".F."}, {"2 > 1", ".T."}, {"2 < 1", ".F."},
      {".T. <> .F.", ".T."}, {".T. = .T.", ".T."}, {".NOT. .T.", ".F."}, {".T. .AND. .F.", ".F."},
      {".T. .OR. .F.", ".T."},
      {"CTOD('01/01/26') + 31", "20260201"}, {"31 + CTOD('01/01/26')", "20260201"},
      {"CTOD('03/01/26') - 1", "20260228"}, {"CTOD('03/01/26') - CTOD('02/01/26')", "28"},
      {"CTOD('03/01/26') > CTOD('02/01/26')", ".T."}, {"CTOD('03/01/26') = CTOD('03/01/26')", ".T."},
      {"CTOD('  /  /  ') > CTOD('12/31/99')", ".T."}, {"CTOD('03/01/26') <> CTOD('03/01/26')", ".F."},
      {"CTOD('03/01/26') <= CTOD('03/01/26')", ".T."}, {"CTOD('03/01/26') >= CTOD('03/02/26')", ".F."},
      {"CTOD('03/01/26') < CTOD('03/02/26')", ".T."},
  });
}

// CHR(321) gives 'A', and CHR(0) has length 0 because text is cut at a NUL. Text results stop at
// 255 characters, even for SPACE(1e300). MOD truncates both arguments and keeps the dividend's
// sign. ROUND and STR round halves away from zero even where the double lies just below, as with
// 1.15 and 1.005, and STR prints asterisks when the width is too small.
TEST_F(ExprEvalTest, Functions) {
  check({
      {"ABS(-3)", "3"}, {"ASC('A')", "65"}, {"ASC('')", "0"}, {"AT('B','ABC')", "2"}, {"AT('X','ABC')", "0"},
      {"AT('','ABC')", "0"}, {"CHR(65)", "A"}, {"CHR(321)", "A"}, {"LEN(CHR(0))", "0"},
      {"CDOW(CTOD('01/01/26'))", "Thursday "}, {"CMONTH(CTOD('01/01/26'))", "January  "},
      {"DAY(CTOD('01/31/26'))", "31"}, {"MONTH(CTOD('03/01/26'))", "3"}, {"DOW(CTOD('01/01/26'))", "5"},
      {"YEAR(CTOD('03/01/99'))", "99"}, {"DTOC(CTOD('12/31/26'))", "12/31/26"}, {"DTOS(CTOD('12/31/26'))", "20261231"},
      {"DTOS(CTOD('  /  /  '))", "        "}, {"DTOS(CTOD('02/30/26'))", "        "},
      {"IIF(.T.,'a','b')", "a"}, {"IIF(.F.,'a','bb')", "bb"}, {"IIF(1 > 2, 'x', 'y') + 'z'", "yz"},
      {"INT(-2.7)", "-2"}, {"INT(2.7)", "2"},
      {"LEFT('ABCDE',2)", "AB"}, {"LEFT('AB',5)", "AB"}, {"LEFT('AB',-1)", ""}, {"LEN('ABC')", "3"},
      {"LOWER('ABC\xc9')", "abc\xe9"}, {"UPPER('abc\xe9')", "ABC\xc9"},
      {"LTRIM('  a ')", "a "}, {"RTRIM(' a  ')", " a"}, {"TRIM(' a  ') + '|'", " a|"},
      {"MAX(1,2)", "2"}, {"MIN(1,2)", "1"}, {"DTOS(MAX(CTOD('01/01/26'),CTOD('01/02/26')))", "20260102"},
      {"DTOS(MIN(CTOD('01/01/26'),CTOD('01/02/26')))", "20260101"},
      {"MOD(7,3)", "1"}, {"MOD(-7,3)", "-1"}, {"MOD(7,-3)", "1"}, {"MOD(7.9,3.9)", "1"}, {"MOD(7,0)", "7"},
      {"REPLICATE('ab',3)", "ababab"}, {"LEN(REPLICATE('ab',200))", "255"}, {"REPLICATE('ab',-2)", ""},
      {"SPACE(3) + '|'", "   |"}, {"LEN(SPACE(300))", "255"}, {"LEN(SPACE(1e300))", "255"},
      {"RIGHT('ABCDE',2)", "DE"}, {"RIGHT('AB',5)", "AB"}, {"RIGHT('AB',-5)", ""},
      {"ROUND(2.567, 2)", "2.57"}, {"ROUND(-2.567, 1)", "-2.6"}, {"ROUND(8.25, 1)", "8.3"}, {"ROUND(1.15, 2)", "1.15"},
      {"ROUND(1.15, 1)", "1.2"}, {"ROUND(2.5, 0)", "3"}, {"ROUND(1234.5, -2)", "1200"},
      {"SOUNDEX('Robert')", "R163"}, {"SOUNDEX('Ashcraft')", "A226"},
      {"STR(3.14159, 6, 2)", "  3.14"}, {"STR(123456, 3)", "***"}, {"STR(7)", "         7"}, {"STR(-2.5)", "        -3"},
      {"STR(1.005, 8, 2)", "    1.01"}, {"STR(5, 0)", ""},
      {"STUFF('ABCDE',2,3,'xy')", "AxyE"}, {"STUFF('ABC',5,0,'Z')", "ABCZ"}, {"STUFF('ABC',1,9,'')", ""},
      {"SUBSTR('ABCDE',2,3)", "BCD"}, {"SUBSTR('ABC',0,2)", "AB"}, {"SUBSTR('ABC',9,2)", ""},
      {"VAL(' 12.5 ')", "12.5"}, {"VAL('abc')", "0"}, {"VAL('-3E2')", "-300"},
      {"DATE() = CTOD(DTOC(DATE()))", ".T."}, {"RECNO()", "0"}, {"DELETED()", ".F."},
  });
  // Without CenturyOn, YEAR of a '99' date gave 99 above; with it, a four-digit year is read and
  // reported whole.
  CenturyOn = true;
  EXPECT_EQ(eval("YEAR(CTOD('03/01/1999'))"), "1999");
}

TEST_F(ExprEvalTest, DivideByZero) {
  EXPECT_EQ(eval("1/0"), "1e+250");
  EXPECT_EQ(ErrorCode, 358);
  EXPECT_EQ(ErrorDetail, "Error during evaluation: Divide by 0 [Evaluate/Engine]");
}

TEST_F(ExprEvalTest, FieldsOfTheTypedAndTheRawRecord) {
  openFields(true);
  // Both sources must give the same answers for the same records; GoTop restarts each pass.
  for (FieldSource source : {FieldSource::Typed, FieldSource::Raw}) {
    ExprFieldSource = source;
    GoTop();
    check({{"NAME", "Smith     "}, {"AMOUNT", "12.5"}, {"QTY", "3"}, {"PAID", ".T."}, {"DTOS(DUE)", "20260309"},
           {"UPPER(NAME)+DTOS(DUE)", "SMITH     20260309"}, {"AMOUNT * QTY", "37.5"}, {"RECNO()", "1"}});
    SKIP(1);
    check({{"NAME", "jones     "}, {"AMOUNT", "-4"}, {"QTY", "-12"}, {"PAID", ".F."}, {"DTOS(DUE)", "        "},
           {"DUE = CTOD('  /  /  ')", ".T."}, {"RECNO()", "2"}});
  }
}

TEST_F(ExprEvalTest, BlankDateIsTheBlankDayNumber) {
  openFields(true);
  SKIP(1);
  TExprRec* e = AssignExpr("DUE");
  EXPECT_EQ(*static_cast<const double*>(Evaluate(e)), kBlankJulian);
  FreeExpr(e);
}

// With no records, fields read blank: char as width blanks, numbers 0, logical false, date blank,
// memo empty.
TEST_F(ExprEvalTest, FieldsOfAnEmptyTableAreBlank) {
  openFields(false);
  check({{"NAME + '|'", "          |"}, {"AMOUNT", "0"}, {"QTY", "0"}, {"PAID", ".F."}, {"DTOS(DUE)", "        "},
         {"NOTES", ""}});
}

// The expression runs in area 1 and reads area 2 through its alias; the lower-case case shows
// alias and field names are matched regardless of case.
TEST_F(ExprEvalTest, AliasedFields) {
  createTable(dir.file("codes.dbf"), {{"CODE", 'C', 3, 0}});
  Select(2);
  USE(dir.file("codes.dbf") + " alias other exclusive");
  ASSERT_TRUE(appendRecord({"XY"}));
  Select(1);
  openFields(true);
  EXPECT_EQ(eval("OTHER->CODE + TRIM(NAME)"), "XY Smith");
  EXPECT_EQ(eval("other->code = 'XY'"), ".T.");
}

TEST_F(ExprEvalTest, MemoFieldsReadTheirText) {
  openFields(true);
  EXPECT_EQ(eval("NOTES"), "") << "no memo file open";
  // The table is reopened after StartMemo so that its memo file opens with it.
  CloseArea();
  StartMemo();
  USE(dir.file("fields.dbf") + " exclusive");
  const std::int32_t block = memo_testing::writeMemo("first line\r\nsecond");
  testing_support::setField(6, std::to_string(block));
  Replace();
  ASSERT_EQ(ErrorCode, 0);
  // Memo lines are joined without their line breaks.
  EXPECT_EQ(eval("NOTES"), "first linesecond");
  SetMemoWidth(12);
  EXPECT_EQ(eval("NOTES"), "first lines") << "cut one byte before the pool's end";
  // Appending memo text never reports overflow, so the cut leaves no error.
  EXPECT_EQ(ErrorCode, 0);
  SetMemoWidth(256);
  // The raw source reads the block number from the record's text and reaches the same memo.
  ExprFieldSource = FieldSource::Raw;
  EXPECT_EQ(eval("NOTES"), "first linesecond");
  SKIP(1);
  EXPECT_EQ(eval("NOTES"), "") << "block 0 holds no memo";
}

// The expression is compiled against a 3-character CODE, fixing its pool at 4 bytes; area 2 is
// then reopened under the same alias with a 40-character CODE, so "ABCDEFGH" no longer fits, is
// cut to "ABC" and sets error 354.
TEST_F(ExprEvalTest, WorkingPoolOverflow) {
  createTable(dir.file("short.dbf"), {{"CODE", 'C', 3, 0}});
  createTable(dir.file("long.dbf"), {{"CODE", 'C', 40, 0}});
  Select(2);
  USE(dir.file("short.dbf") + " alias t exclusive");
  TExprRec* e = AssignExpr("T->CODE");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->poolSize, 4);
  USE(dir.file("long.dbf") + " alias t exclusive");
  ASSERT_TRUE(appendRecord({"ABCDEFGH"}));
  EXPECT_STREQ(static_cast<const char*>(Evaluate(e)), "ABC");
  EXPECT_EQ(ErrorCode, 354);
  EXPECT_EQ(ErrorDetail, "Working pool overflow [PARSER/Allocate]");
  FreeExpr(e);
}

// A filter compiled through ExprHooks decides RecordVisible, passing the first record (AMOUNT
// 12.5) and hiding the second (-4); a '*' in the raw record's first byte makes DELETED() true.
TEST_F(ExprEvalTest, DeletedAndFilterThroughTheHooks) {
  openFields(true);
  ASSERT_NE(ExprHooks.Compile, nullptr);
  TExprRec* filter = ExprHooks.Compile("AMOUNT > 0 .AND. .NOT. DELETED()");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(ExprHooks.Source(filter), "AMOUNT > 0 .AND. .NOT. DELETED()");
  Area()->filterExpr = filter;
  GoTop();
  EXPECT_TRUE(RecordVisible());
  SKIP(1);
  EXPECT_FALSE(RecordVisible());
  Area()->raw[0] = '*';
  EXPECT_EQ(eval("DELETED()"), ".T.");
}

}  // namespace
