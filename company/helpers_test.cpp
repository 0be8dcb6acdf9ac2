/*
 * Tests the helpers: the text and tab-field walks, ReplaceAll, date conversion, amounts under a
 * comma-decimal locale, and record copying and locking on real tables. Each table case is checked
 * in a loop, with its input streamed so a failure names it. The record tests use an
 * indexed-dataset fixture whose status callbacks collect every handled exception in `errors`.
 * Those tests build .dbf tables, open them through TQnTable, then check CopyRecord and TryEdit
 * against the values and errors that result.
 */
#include "company/helpers.h"

#include <clocale>

#include "engine/dataset/dataset_testing.h"
#include "engine/dataset/qn_table.h"

namespace {

using namespace company;

TEST(HelpersTest, TextHelpers) {
  EXPECT_EQ(PosOf("Client list", "list"), 8);
  EXPECT_EQ(PosOf("Client list", "List"), 0);
  EXPECT_EQ(PosOf("abc", ""), 0);
  struct IntCase {
    const char* text;
    int value;
  };
  // Only blanks are skipped and no sign is read, so "-5" gives 0. Leading zeros are read as
  // digits, so "0009" gives 9.
  for (const IntCase& c : {IntCase{"42", 42}, {"  42", 42}, {"12ab3", 12}, {"-5", 0}, {"", 0}, {"x1", 0},
                           {"99999999999", 2147483647}, {"0009", 9}})
    EXPECT_EQ(IntValue(c.text), c.value) << c.text;
  EXPECT_EQ(SubText("20051231", 5, 2), "12");
  EXPECT_EQ(SubText("abc", 2, 10), "bc");
  EXPECT_EQ(SubText("abc", 4, 1), "");
  EXPECT_EQ(SubText("abc", 0, 2), "ab");
  EXPECT_EQ(LeftText("abc", 2), "ab");
  EXPECT_EQ(LeftText("abc", 9), "abc");
  EXPECT_EQ(LeftText("abc", -1), "");
  EXPECT_EQ(RightText("abc", 2), "bc");
  EXPECT_EQ(RightText("abc", 9), "abc");
  // The bytes are Windows-1252, so each accented letter counts as one.
  EXPECT_EQ(TextLength("\xE9t\xE9"), 3);
  EXPECT_EQ(IntText(-120), "-120");
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(Blanks(-2), "");
  EXPECT_EQ(FirstCharCode("\xE9"), 0xE9);
  EXPECT_EQ(FirstCharCode(""), 0);
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
}

TEST(HelpersTest, NextTabFieldWalksEveryField) {
  struct Case {
    std::string line;
    int start;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"A\t\tB", 1, {"A", "", "B"}},
      {"A\tB\t", 1, {"A", "B", ""}},
      {"\tA", 1, {"", "A"}},
      {"ABC", 1, {"ABC"}},
      {"", 1, {""}},
      {"A\tB", 0, {""}},
      {"A\tB", 9, {""}},
      {"A\tB", -1, {""}},
      {"AB\tC", 2, {"B", "C"}},
  };
  // The cap of ten fields stops a walk whose position never reaches 0.
  for (const Case& c : cases) {
    std::vector<std::string> fields;
    int position = c.start;
    do fields.push_back(NextTabField(c.line, position));
    while (position != 0 && fields.size() < 10);
    EXPECT_EQ(fields, c.fields) << c.line;
  }
}

TEST(HelpersTest, ReplaceAllEndsAndCuts) {
  struct Case {
    const char* word;
    const char* replacement;
    std::string text;
    std::string result;
  };
  // For "aa" to "a" on "aaaa", the first replacement leaves "aaa" and the next search starts at 1,
  // giving "aa". In the last case the 400 resulting "b"s are cut to 255.
  const Case cases[] = {
      {"Client", "Client Account", "Client list", "Client Account list"},
      {"Client", "Case", "Client and client and Client", "Case and client and Case"},
      {"aa", "a", "aaaa", "aa"},
      {"a", "aa", "aaa", "aaaaaa"},
      {"", "x", "abc", "abc"},
      {"x", "", "xaxbx", "ab"},
      {"a", "bb", std::string(200, 'a'), std::string(255, 'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.word, c.replacement, c.text), c.result) << c.text;
}

TEST(HelpersTest, DateTexts) {
  struct Case {
    const char* text;
    int year, month, day;  // 0: no date
  };
  const Case cases[] = {
      {"991231", 1999, 12, 31}, {"051231", 2005, 12, 31}, {"091231", 2009, 12, 31}, {"100101", 1910, 1, 1},
      {"20051231", 2005, 12, 31}, {"20020230", 0, 0, 0},  {"        ", 0, 0, 0},      {"2005123", 0, 0, 0},
      {"200512311", 0, 0, 0},   {"", 0, 0, 0},           {"20051300", 0, 0, 0},      {"2024022x", 2024, 2, 2},
      {"20240229", 2024, 2, 29}, {"00000000", 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(YyyymmddToDate(c.text), c.year ? data::EncodeDate(c.year, c.month, c.day) : 0) << c.text;
  // A leading NUL byte makes an otherwise well-formed eight-byte text no date.
  EXPECT_EQ(YyyymmddToDate(std::string("\0" "0051231", 8)), 0);

  EXPECT_EQ(DateToYyyymmdd(data::EncodeDate(2005, 1, 9)), "20050109");
  EXPECT_EQ(DateToYyyymmdd(data::EncodeDate(1, 1, 1)), "00010101");
  EXPECT_EQ(DateToYyyymmdd(0), "        ");
  // Day numbers beyond the years 1 to 9999, in either direction, give eight blanks.
  EXPECT_EQ(DateToYyyymmdd(1e9), "        ");
  EXPECT_EQ(DateToYyyymmdd(-1e9), "        ");

  // Fixes the date format for the text checks; the reset afterwards keeps other tests on the
  // default settings.
  data::DefaultFormatSettings() = data::FormatSettings{};
  data::DefaultFormatSettings().shortDateFormat = "dd.MM.yyyy";
  data::DefaultFormatSettings().dateSeparator = '.';
  EXPECT_EQ(YyyymmddToDateText("20051231"), "31.12.2005");
  EXPECT_EQ(YyyymmddToDateText(DateToYyyymmdd(0)), "");
  EXPECT_EQ(YyyymmddToDateText(""), "");
  EXPECT_EQ(YyyymmddToDateText("20020230"), "");
  data::DefaultFormatSettings() = data::FormatSettings{};

  const data::TDateTime today = CurrentDate();
  EXPECT_EQ(today, static_cast<int>(today));
  // Today's date must survive a round trip through "yyyymmdd" text.
  EXPECT_EQ(YyyymmddToDate(DateToYyyymmdd(today)), today);
  EXPECT_GE(CurrentTime(), 0.0);
  EXPECT_LT(CurrentTime(), 1.0);
}

TEST(HelpersTest, AmountsIgnoreTheLocale) {
  // Qt sets the process locale from the environment; a comma decimal point must not matter.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  struct Case {
    const char* text;
    const char* clean;
    double amount;
  };
  const Case cases[] = {
      {"(1,234.50)", "-1234.50", -1234.5}, {"$ 12", "12", 12},  {"", "0", 0},       {"-", "-", 0},
      {"  -7.25 ", "-7.25", -7.25},        {"abc", "0", 0},     {"1.2.3", "1.2.3", 0}, {".5", ".5", 0.5},
      {"12,5", "125", 125},                {"3-", "-3", -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanNumberText(c.text), c.clean) << c.text;
    EXPECT_DOUBLE_EQ(ParseAmount(c.text), c.amount) << c.text;
  }
  // Only the first 255 characters of a 300-digit text are kept.
  EXPECT_EQ(CleanNumberText(std::string(300, '1')).size(), 255u);
  struct RoundCase {
    double value, rounded;
  };
  // Rounding works on the shortest decimal text, so 1.005 and 2.675 round up, even though their
  // nearest doubles lie just below the halfway point.
  for (const RoundCase& c : {RoundCase{1.005, 1.01}, {-1.005, -1.01}, {2.675, 2.68}, {0.125, 0.13}, {-0.125, -0.13},
                             {8.25, 8.25}, {1.004999, 1.0}, {123456789.555, 123456789.56}, {0, 0}})
    EXPECT_DOUBLE_EQ(Round2(c.value), c.rounded) << c.value;
  std::setlocale(LC_ALL, previous.c_str());
}

class RecordHelpersTest : public dataset_testing::IndexedDatasetTest {
 protected:
  void SetUp() override {
    IndexedDatasetTest::SetUp();
    auto callbacks = recorder();
    // Collects each handled exception's message, so tests can check CopyRecord's error text.
    callbacks.handleException = [this](const std::exception& e) { errors.push_back(e.what()); };
    qn::SetStatusCallbacks(callbacks);
  }
  void open(qn::TQnTable& t, const std::string& name) {
    t.SetTable(dir.path().string(), name + ".dbf");
    t.Open();
  }
  const std::vector<qn::TFieldDef> clientFields{
      {"NUMBER", 'C', 6}, {"RATE", 'N', 8, 2}, {"SINCE", 'D', 8}, {"TAXABLE", 'L', 1}, {"NOTES", 'M', 10}};
  std::vector<std::string> errors;
};

// The copy holds the same fields in reverse order plus a calculated "SHOWN" field, which is not
// counted, so the copy works by name. The memo's CR LF must survive the copy.
TEST_F(RecordHelpersTest, CopyRecordCopiesEveryStoredFieldByName) {
  table("SOURCE", clientFields, {{"C1", "12.75", "03/04/2024", "T", "0"}});
  // Other field order, and a calculated field that does not count.
  table("COPY", {clientFields[4], clientFields[3], clientFields[2], clientFields[1], clientFields[0]}, {});
  qn::TQnTable source("TblSource"), copy("TblCopy");
  open(source, "SOURCE");
  source.Edit();
  source.FieldByName("NOTES").SetAsString("first line\r\nsecond");
  source.Post();
  // The calculated field is added before Open.
  copy.AddField(std::make_unique<data::StringField>("SHOWN", 10)).SetKind(data::FieldKind::Calculated);
  open(copy, "COPY");
  copy.Append();
  ASSERT_TRUE(CopyRecord(source, copy));
  copy.Post();
  for (const char* name : {"NUMBER", "RATE", "SINCE", "TAXABLE", "NOTES"})
    EXPECT_EQ(copy.FieldByName(name).AsString(), source.FieldByName(name).AsString()) << name;
  EXPECT_TRUE(errors.empty());
}

// An extra destination field gives 5 against 6, and the appended record stays empty. Cancel then
// discards it.
TEST_F(RecordHelpersTest, CopyRecordRefusesDifferentFieldCounts) {
  table("SOURCE", clientFields, {{"C1", "12.75", "03/04/2024", "T", "0"}});
  auto wider = clientFields;
  wider.push_back({"EXTRA", 'C', 4});
  table("WIDER", wider, {});
  qn::TQnTable source("TblSource"), copy("TblCopy");
  open(source, "SOURCE");
  open(copy, "WIDER");
  copy.Append();
  EXPECT_FALSE(CopyRecord(source, copy));
  EXPECT_EQ(copy.FieldByName("NUMBER").AsString(), "");
  EXPECT_EQ(errors, std::vector<std::string>{"Field Counts Wrong on CopyRecord  (5, 6)."});
  copy.Cancel();
}

// A read-only destination field lowers the writable count to 4 and the copy is refused. A
// read-only source field still counts as stored, so 5 matches 5. RATE is then skipped and keeps 0.
TEST_F(RecordHelpersTest, ReadOnlyFieldsAreNeitherCountedNorCopied) {
  table("SOURCE", clientFields, {{"C1", "12.75", "03/04/2024", "T", "0"}});
  table("COPY", clientFields, {});
  qn::TQnTable source("TblSource"), copy("TblCopy");
  open(source, "SOURCE");
  open(copy, "COPY");
  copy.FieldByName("RATE").ReadOnly = true;
  copy.Append();
  EXPECT_FALSE(CopyRecord(source, copy));
  EXPECT_EQ(errors, std::vector<std::string>{"Field Counts Wrong on CopyRecord  (5, 4)."});
  copy.Cancel();

  errors.clear();
  copy.FieldByName("RATE").ReadOnly = false;
  source.FieldByName("RATE").ReadOnly = true;
  copy.Append();
  ASSERT_TRUE(CopyRecord(source, copy));
  EXPECT_EQ(copy.FieldByName("NUMBER").AsString(), "C1");
  EXPECT_EQ(copy.FieldByName("RATE").AsFloat(), 0.0);
  EXPECT_TRUE(errors.empty());
  copy.Cancel();
}

// Two tables on the same file: while `holder` keeps the record in edit, `other` cannot lock it and
// stays in Browse. With `reraise` set, the lock error comes through as EQuenError. After
// holder.Cancel(), the edit succeeds.
TEST_F(RecordHelpersTest, TryEditReportsALockHeldElsewhere) {
  table("CLIENT", clientFields, {{"C1", "1", "", "F", "0"}});
  qn::TQnTable holder("TblClient"), other("TblClient");
  open(holder, "CLIENT");
  open(other, "CLIENT");
  ASSERT_TRUE(TryEdit(holder, false));
  EXPECT_FALSE(TryEdit(other, false));
  EXPECT_EQ(other.State(), data::DataSetState::Browse);
  EXPECT_THROW(TryEdit(other, true), qn::EQuenError);
  holder.Cancel();
  EXPECT_TRUE(TryEdit(other, true));
  other.Cancel();
}

}  // namespace
