// Field conversions and the date texts of the dataset model.
#include "platform/data/field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/data/data_set.h"
#include "platform/data/currency.h"

namespace {

using namespace data;

// One record of one field of each type, held by value; null until written.
class OneRecord : public DataSet {
 public:
  OneRecord() : DataSet("One") {}
  // Close runs here while this class's overrides still exist; from the base destructor a virtual
  // call would no longer reach InternalClose.
  ~OneRecord() override { Close(); }
  // Values are keyed by FieldNo, the 1-based position set in InternalOpen; a missing entry returns
  // false, which the fields read as null.
  bool GetFieldData(const Field& field, void* buffer) override {
    const auto it = values.find(field.FieldNo());
    if (it == values.end()) return false;
    std::memcpy(buffer, it->second.data(), it->second.size());
    return true;
  }
  void SetFieldData(Field& field, const void* buffer) override {
    // A nullptr buffer makes the field null by dropping its entry; otherwise exactly DataSize
    // bytes are copied, so the 8-character String field keeps 9 bytes, zero terminator included.
    if (!buffer) {
      values.erase(field.FieldNo());
      return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    values[field.FieldNo()].assign(bytes, bytes + field.DataSize());
  }
  std::map<int, std::vector<std::uint8_t>> values;

 protected:
  void InternalOpen() override {
    // The definitions are in place before CreateFields and BindFields run; their positions 1 to 5
    // become the keys of values.
    FieldDefs() = {{"S", FieldType::String, 8, 1}, {"I", FieldType::Integer, 0, 2}, {"F", FieldType::Float, 0, 3},
                   {"B", FieldType::Boolean, 0, 4}, {"D", FieldType::Date, 0, 5}};
    CreateFields();
    BindFields();
  }
  void InternalClose() override {}
  bool IsCursorOpen() override { return true; }
  // The record-level overrides are stubs: no record buffer holds data, and the field values live
  // only in the values map.
  std::size_t GetRecordSize() override { return 1; }
  GetResult GetRecord(RecordBuffer, GetMode, bool) override { return GetResult::Eof; }
  void InternalFirst() override {}
  void InternalLast() override {}
  void InternalInitRecord(RecordBuffer) override {}
  void InternalPost() override {}
  void InternalDelete() override {}
  void InternalGotoBookmark(const std::uint8_t*) override {}
  void InternalSetToRecord(RecordBuffer) override {}
  void GetBookmarkData(RecordBuffer, std::uint8_t*) override {}
  void SetBookmarkData(RecordBuffer, const std::uint8_t*) override {}
  BookmarkFlag GetBookmarkFlag(RecordBuffer) override { return BookmarkFlag::Current; }
  void SetBookmarkFlag(RecordBuffer, BookmarkFlag) override {}
};

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The format settings are shared by all tests and some tests change them, so each test starts
    // from the defaults with a month-first date format that reads "12/31/2026".
    DefaultFormatSettings() = FormatSettings{};
    DefaultFormatSettings().shortDateFormat = "MM/dd/yyyy";
    ds.Open();
  }
  OneRecord ds;
};

TEST_F(FieldTest, ConversionsBetweenTypes) {
  // Lookup ignores case: "s" finds the field defined as "S".
  Field& s = ds.FieldByName("s");
  Field& i = ds.FieldByName("I");
  Field& f = ds.FieldByName("f");
  Field& b = ds.FieldByName("b");
  Field& d = ds.FieldByName("d");
  for (Field* field : {&s, &i, &f, &b, &d}) EXPECT_TRUE(field->IsNull()) << field->FieldName();
  // A null Integer field reads as empty text.
  EXPECT_EQ(i.AsString(), "");
  // Surrounding spaces are ignored when the string converts to a number.
  s.SetAsString(" 12 ");
  EXPECT_EQ(s.AsInteger(), 12);
  s.SetAsString("Yes");
  EXPECT_TRUE(s.AsBoolean());
  EXPECT_THROW(s.AsFloat(), ConvertError);
  // Nine characters in the 8-character field keep only the first eight.
  s.SetAsString("123456789");
  EXPECT_EQ(s.AsString(), "12345678");
  // 2.5 becomes 3: rounded, not truncated and not rounded to even.
  i.SetAsFloat(2.5);
  EXPECT_EQ(i.AsInteger(), 3);
  EXPECT_THROW(i.SetAsString("1x"), ConvertError);
  // IntegerField has no boolean conversion, so the base accessor raises DatabaseError rather than
  // ConvertError.
  EXPECT_THROW(i.AsBoolean(), DatabaseError);
  f.SetAsString("-12.125");
  EXPECT_DOUBLE_EQ(f.AsFloat(), -12.125);
  // With 4 significant digits the text is "-12.12", while AsInteger still rounds the stored
  // -12.125 to -12.
  static_cast<FloatField&>(f).Precision = 4;
  EXPECT_EQ(f.AsString(), "-12.12");
  EXPECT_EQ(f.AsInteger(), -12);
  // Input ignores case; output is the settings' true text.
  b.SetAsString("t");
  EXPECT_EQ(b.AsString(), "True");
  b.SetAsString("FALSE");
  EXPECT_FALSE(b.AsBoolean());
  EXPECT_THROW(b.SetAsString("maybe"), ConvertError);
  d.SetAsString("12/31/2026");
  EXPECT_EQ(d.AsString(), "12/31/2026");
  EXPECT_DOUBLE_EQ(d.AsDateTime(), EncodeDate(2026, 12, 31));
  d.Clear();
  EXPECT_TRUE(d.IsNull());
  EXPECT_EQ(d.AsString(), "");
}

// A number becomes text in fixed form: "1e+05" reads back as 1 in a number field or key.
TEST_F(FieldTest, NumbersBecomeTextWithoutAPowerOfTen) {
  Field& s = ds.FieldByName("s");
  auto& f = static_cast<FloatField&>(ds.FieldByName("f"));
  // Precision 4 is below the digit count of 100000 and 1000000, which a general format would write
  // with an exponent; the expected texts stay in fixed form.
  f.Precision = 4;
  const std::pair<double, std::string> cases[] = {
      {100000, "100000"}, {1000000, "1000000"}, {-100000, "-100000"}, {0.5, "0.5"}, {1e-6, "0.000001"}};
  for (const auto& [value, text] : cases) {
    s.SetAsFloat(value);
    EXPECT_EQ(s.AsString(), text);
    f.SetAsFloat(value);
    EXPECT_EQ(f.AsString(), text);
  }
}

TEST_F(FieldTest, NumberTextsForShowingEditingAndTyping) {
  Field& f = ds.FieldByName("f");
  Field& i = ds.FieldByName("i");
  f.SetAsFloat(1234.5);
  f.DisplayFormat = ",0.00";
  EXPECT_EQ(f.GetText(), "1,234.50");
  EXPECT_EQ(f.EditText(), "1234.5") << "no edit format: the plain number";
  f.EditFormat = "0.000";
  EXPECT_EQ(f.EditText(), "1234.500");
  f.DisplayFormat = f.EditFormat = "";
  f.Money = true;
  // With Money set and no formats, GetText uses the default money form, with parentheses around a
  // negative amount, and EditText keeps two decimals: -1234.565 shows as 1,234.57 and edits as
  // -1234.57.
  f.SetAsFloat(-1234.565);
  EXPECT_EQ(f.GetText(), "($1,234.57)");
  EXPECT_EQ(f.EditText(), "-1234.57");
  // From here on, a comma is the decimal separator and the point is the thousand separator.
  DefaultFormatSettings().decimalSeparator = ',';
  DefaultFormatSettings().thousandSeparator = '.';
  f.SetText("12,5");
  EXPECT_EQ(f.AsCurrency().ToString(2), "12.50");
  f.SetText("7.25");
  EXPECT_EQ(f.AsCurrency().ToString(2), "7.25") << "the point reads as the decimal point too";
  // Empty text makes the field null, and a null field shows as empty text.
  f.SetText("");
  EXPECT_TRUE(f.IsNull());
  EXPECT_EQ(f.GetText(), "");
  i.SetText("1.000");  // 1.0, not a thousand: the point is a decimal point
  EXPECT_EQ(i.AsInteger(), 1);
  // "2,5" reads as 2.5, which an Integer field cannot hold; the stored 1 stays.
  EXPECT_THROW(i.SetText("2,5"), ConvertError);
  EXPECT_EQ(i.AsInteger(), 1);
  i.SetAsCurrency(*Currency::Parse("12"));
  EXPECT_EQ(i.AsCurrency().ToString(0), "12");
  // A fractional amount is refused rather than rounded.
  EXPECT_THROW(i.SetAsCurrency(*Currency::Parse("1.5")), ConvertError);
}

TEST_F(FieldTest, AValueOutOfRangeIsRefusedAndTheStoredOneStays) {
  Field& f = ds.FieldByName("f");
  f.MinValue = -9999.99;
  f.MaxValue = 99999.99;
  f.SetAsFloat(5);
  try {
    f.SetText("123456");
    FAIL() << "accepted";
  } catch (const ConvertError& e) {
    // The message names the field by FieldName, since DisplayLabel is not yet set, and gives the
    // range as MinValue to MaxValue.
    EXPECT_STREQ(e.what(), "123456 is not a valid value for field 'F'. The allowed range is -9999.99 to 99999.99");
  }
  f.DisplayLabel = "Hours";
  // -10000 is below MinValue -9999.99, so the write is refused and 5 stays.
  EXPECT_THROW(f.SetAsCurrency(*Currency::Parse("-10000")), ConvertError);
  EXPECT_EQ(f.AsFloat(), 5);
  EXPECT_EQ(f.DisplayName(), "Hours");
  EXPECT_EQ(ds.FieldByName("i").DisplayName(), "I");
  EXPECT_TRUE(f.CanModify());
  f.ReadOnly = true;
  EXPECT_FALSE(f.CanModify());
}

TEST(DateTimeTest, DayNumbersAndTexts) {
  // Day 0 is 1899-12-30 and 1900-03-01 is day 61, so day 60 is 1900-02-28 and 1900 has no February
  // 29.
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 3, 1), 61);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526);
  // Each day number must decode and encode back to itself, including negative days and days 59 and
  // 60, just before March 1900.
  for (const TDateTime day : {-693593.0, -1.0, 0.0, 59.0, 60.0, 36585.0, 2958465.0}) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    EXPECT_DOUBLE_EQ(EncodeDate(y, m, d), day);
  }
  // 2026 is not a leap year.
  EXPECT_THROW(EncodeDate(2026, 2, 29), ConvertError);
  FormatSettings german;
  german.shortDateFormat = "dd.MM.yyyy";
  german.dateSeparator = '.';
  struct Case {
    const char* format;
    char separator;
    const char* text;
    int y, m, d;
  } cases[] = {{"MM/dd/yy", '/', "02/29/00", 2000, 2, 29}, {"dd.MM.yyyy", '.', "31.12.1999", 1999, 12, 31},
               {"yyyy/MM/dd", '-', "2026-07-04", 2026, 7, 4}, {"M/d/yy", '/', "7/4/49", 2049, 7, 4}};
  for (const Case& c : cases) {
    FormatSettings fs;
    fs.shortDateFormat = c.format;
    fs.dateSeparator = c.separator;
    EXPECT_EQ(DateToStr(EncodeDate(c.y, c.m, c.d), fs), c.text);
    EXPECT_DOUBLE_EQ(StrToDate(c.text, fs), EncodeDate(c.y, c.m, c.d));
  }
  // Refused: empty text, a missing year, month 13, four parts, letters and February 30.
  for (const char* bad : {"", "12/31", "13/01/2026", "1/2/3/4", "a/b/c", "02/30/2026"})
    EXPECT_THROW(StrToDate(bad), ConvertError) << bad;
}

}  // namespace
