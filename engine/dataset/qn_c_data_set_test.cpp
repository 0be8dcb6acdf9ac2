// Typed record calls by field name, their field checks and texts, Locate and the calls of
// the remote program.
#include "engine/dataset/qn_c_data_set.h"

#include "engine/dataset/dataset_testing.h"
#include "engine/storage/navigation.h"

namespace {

using namespace qn;
using dataset_testing::TableDataSet;

class QnCDataSetTest : public dataset_testing::DatasetTest {
 protected:
  void open(const std::vector<std::vector<std::string>>& rows) {
    path = table("clients", {{"NUMBER", 'C', 6, 0}, {"CITYOFHOME", 'C', 8, 0}, {"RATE", 'N', 8, 2},
                             {"VISITS", 'N', 4, 0}, {"SINCE", 'D', 0, 0}, {"TAXABLE", 'L', 0, 0}},
                 rows);
    ds.SetDbfFileName(path);
    ds.Open();
  }
  // Reads NUMBER through the dataset field, that is from the dataset's buffer and not from the
  // typed record.
  std::string shown() { return ds.FieldByName("NUMBER").AsString(); }
  std::string path;
  TableDataSet ds{"clients"};
};

TEST_F(QnCDataSetTest, FieldChecksNameTheExpectedAndActualType) {
  open({{"A1", "Paris", "12.5", "3", "01/02/2026", "T"}});
  // RATE is N 8 2, so a character read is refused with 220 and returns "".
  EXPECT_EQ(ds.GetCField("RATE"), "");
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(TakeErrorDetail(), "'GetCField()' expects field 'RATE' to be of type:\r\n'character'.'RATE' actually is: "
                               "'Numeric, width: 8 decimals: 2'");
  // Kind N refuses a number with decimals.
  EXPECT_EQ(ds.GetLongField("RATE"), 0);
  EXPECT_EQ(TakeErrorDetail(), "'GetLongField()' expects field 'RATE' to be of type:\r\n"
                               "'numeric, without decimals'.'RATE' actually is: 'Numeric, width: 8 decimals: 2'");
  // VISITS is N 4 0, so kind R refuses it.
  EXPECT_EQ(ds.GetRealField("VISITS"), 0);
  EXPECT_NE(TakeErrorDetail().find("'numeric, with decimals'"), std::string::npos);
  // ErrorCode is reset so the next 220 check sees only the call that follows.
  ErrorCode = 0;
  EXPECT_FALSE(ds.GetLField("NOWHERE"));
  EXPECT_EQ(ErrorCode, 220);
  EXPECT_EQ(TakeErrorDetail(), "Field 'NOWHERE' not in '" + ds.DbfFileName() + "' [GetLField]");
  // A number field refuses the date setter, so the dataset never enters edit.
  ds.SetDField("VISITS", "01/01/2026");
  EXPECT_EQ(ds.State(), data::DataSetState::Browse);  // a refused set changes nothing
  ErrorCode = 0;

  EXPECT_EQ(ds.GetCField("NUMBER"), "A1    ");
  // "cityofhomeXX" is cut to "cityofhome", which finds CITYOFHOME.
  EXPECT_EQ(ds.GetCField("cityofhomeXX"), "Paris   ");  // a name is cut to 10 characters
  EXPECT_DOUBLE_EQ(ds.GetRealField("RATE"), 12.5);
  EXPECT_EQ(ds.GetLongField("VISITS"), 3);
  EXPECT_EQ(ds.GetDField("SINCE"), "01/02/2026");
  EXPECT_TRUE(ds.GetLField("TAXABLE"));
  // The engine's text is padded to the field width of 8.
  EXPECT_EQ(ds.GetField("RATE"), "   12.50");
  EXPECT_EQ(ds.GetField("TAXABLE"), "Y");
  EXPECT_EQ(ErrorCode, 0);
}

TEST_F(QnCDataSetTest, SettersEditAndReplaceRecWritesBack) {
  open({{"A1", "Paris", "12.5", "3", "01/02/2026", "T"}, {"B2", "Rome", "1", "1", "", "F"}});
  ds.SetCField("CITYOFHOME", "Copenhagen");
  ds.SetLField("TAXABLE", false);
  ds.SetRealField("RATE", 99.999);
  ds.SetLongField("VISITS", 12);
  ds.SetDField("SINCE", "12/31/2026 and more");
  EXPECT_EQ(ds.State(), data::DataSetState::Edit);
  EXPECT_TRUE(ds.Modified());
  // The cut value is in the dataset field before any write back, because EndFieldWrite copies the
  // typed record into the buffer.
  EXPECT_EQ(ds.FieldByName("CITYOFHOME").AsString(), "Copenhag");
  EXPECT_FALSE(ds.FieldByName("TAXABLE").AsBoolean());
  // The lock is taken in the dataset's area, and ReplaceRec writes under it.
  Select(ds.AreaNumber());
  ASSERT_TRUE(RLock());
  ds.ReplaceRec();
  Unlock();
  EXPECT_EQ(ErrorCode, 0) << ErrorDetail;
  EXPECT_EQ(ds.State(), data::DataSetState::Browse);
  EXPECT_FALSE(ds.FieldByName("TAXABLE").AsBoolean());
  // 99.999 rounded to 2 decimals is 100.00 once the buffer is refilled.
  EXPECT_DOUBLE_EQ(ds.FieldByName("RATE").AsFloat(), 100.0);
  // Reopening shows that the values reached the file.
  ds.Close();
  ds.Open();
  EXPECT_EQ(ds.GetCField("CITYOFHOME"), "Copenhag");
  // The date setter kept only the first 10 characters.
  EXPECT_EQ(ds.GetDField("SINCE"), "12/31/2026");
  EXPECT_EQ(ds.GetLongField("VISITS"), 12);
  EXPECT_EQ(ds.FieldByName("SINCE").AsString(), "12/31/2026");
}

TEST_F(QnCDataSetTest, LocateMatchesEveryFieldAndTheTrimmedValue) {
  // Only NUMBER and CITYOFHOME are filled. A12 appears at records 2 and 5, and a lowercase a12 at
  // record 4.
  open({{"A1", "Paris"}, {"A12", "Rome"}, {"B1", "Rome"}, {"a12", "Oslo"}, {"A12", "Oslo"}});
  struct Case {
    const char* fields;
    std::vector<std::string> values;
    data::LocateOptions options;
    bool found;
    const char* shown;  // NUMBER after the call; not found shows the last record
  } cases[] = {
      {"NUMBER", {"A12"}, 0, true, "A12"},
      {"NUMBER", {"A1"}, 0, true, "A1"},
      {"NUMBER", {"A"}, 0, false, "A12"},
      {"NUMBER", {"A"}, data::loPartialKey, true, "A1"},
      {"NUMBER;CITYOFHOME", {"A12", "Oslo"}, 0, true, "A12"},
      {"NUMBER;CITYOFHOME", {"B1", "Paris"}, 0, false, "A12"},
      {"number;cityofhome", {"a12", "OSLO"}, data::loCaseInsensitive, true, "a12"},
      {"CITYOFHOME", {"Ro"}, data::loPartialKey, true, "A12"},
  };
  for (const Case& c : cases) {
    // Each case starts from the first record. Locate scans from record 1 anyway, and the position
    // shows the result.
    ds.First();
    EXPECT_EQ(ds.Locate(c.fields, c.values, c.options), c.found) << c.fields << " " << c.values[0];
    EXPECT_EQ(shown(), c.shown) << c.fields << " " << c.values[0];
  }
  // With two matches of NUMBER, the second field decides.
  ds.Locate("NUMBER;CITYOFHOME", {"A12", "Oslo"}, 0);
  // Record 2 has NUMBER A12 but CITYOFHOME Rome, so the scan goes on to record 5.
  EXPECT_EQ(ds.RecNo(), 5);
}

TEST_F(QnCDataSetTest, LocateRecFindsByTypedValue) {
  open({{"ABC", "Paris", "12.5", "3", "01/02/2026", "T"}, {"AB", "Rome", "7", "-4", "", "F"}});
  // By default a string value matches as a prefix, and ABC is record 1.
  EXPECT_TRUE(ds.LocateRec("NUMBER", std::string("AB")));  // a prefix: ABC comes first
  EXPECT_EQ(shown(), "ABC");
  // With EXACT the padded "AB    " matches only AB.
  EXPECT_TRUE(ds.LocateRec("NUMBER EXACT", std::string("AB    ")));
  EXPECT_EQ(shown(), "AB");
  EXPECT_TRUE(ds.LocateRec("CITYOFHOME NOCASE", std::string("paris")));
  EXPECT_EQ(shown(), "ABC");
  // A 32-bit integer value searches the N 4 0 field.
  EXPECT_TRUE(ds.LocateRec("VISITS", std::int32_t{-4}));
  EXPECT_EQ(shown(), "AB");
  EXPECT_TRUE(ds.LocateRec("RATE", 12.5));
  EXPECT_TRUE(ds.LocateRec("SINCE", std::string("01/02/2026")));
  EXPECT_TRUE(ds.LocateRec("TAXABLE", false));
  EXPECT_EQ(shown(), "AB");
  ds.First();
  EXPECT_FALSE(ds.LocateRec("NUMBER", std::string("ZZ")));
  // Not found moves the dataset to its last record, AB.
  EXPECT_EQ(shown(), "AB");  // the last record
  // A string value for a logical field is refused with 220.
  EXPECT_FALSE(ds.LocateRec("TAXABLE", std::string("T")));
  EXPECT_EQ(ErrorCode, 220);
}

TEST_F(QnCDataSetTest, LocatesTextOfAnOemTable) {
  open({{"A1"}, {"B2"}});  // TableLanguage is OEM: text is stored translated
  ds.Last();
  // The value is written to the last record. It is then found by LocateRec and Locate and read
  // back unchanged by GetCField, padded to width 8.
  ds.SetCField("CITYOFHOME", "Z\xfcrich");
  Select(ds.AreaNumber());
  ASSERT_TRUE(RLock());
  ds.ReplaceRec();
  Unlock();
  ds.First();
  EXPECT_TRUE(ds.LocateRec("CITYOFHOME", std::string("Z\xfcrich")));
  EXPECT_EQ(shown(), "B2");
  ds.First();
  EXPECT_TRUE(ds.Locate("CITYOFHOME", {"Z\xfcrich"}, 0));
  EXPECT_EQ(shown(), "B2");
  EXPECT_EQ(ds.GetCField("CITYOFHOME"), "Z\xfcrich  ");
}

TEST_F(QnCDataSetTest, ClearRecordSettersAndAppendRecAddOneRecord) {
  open({{"A1", "Paris", "12.5", "3", "01/02/2026", "T"}});
  // The cleared typed record plus two setters is what AppendRec adds, so the other fields of the
  // new record are blank.
  ds.ClearRecord();
  ds.SetCField("NUMBER", "N9");
  ds.SetLongField("VISITS", 5);
  Select(ds.AreaNumber());
  ASSERT_TRUE(ALock());
  ds.AppendRec();
  Unlock();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.State(), data::DataSetState::Browse);
  EXPECT_EQ(shown(), "N9");
  EXPECT_EQ(ds.GetCField("CITYOFHOME"), "        ");
  // A blank date reads as the empty date text of the current style.
  EXPECT_EQ(ds.GetDField("SINCE"), "  /  /    ");
  EXPECT_FALSE(ds.GetLField("TAXABLE"));
  EXPECT_EQ(ds.GetLongField("VISITS"), 5);
  ds.GoTop();
  EXPECT_EQ(shown(), "A1");  // the first record kept its values
  EXPECT_EQ(ds.GetCField("CITYOFHOME"), "Paris   ");
  // From record 1 of 2 only one step is possible, so 1 is returned and the dataset ends at EOF.
  EXPECT_EQ(ds.Skip(5), 1);
  EXPECT_TRUE(ds.IsEof());
}

TEST_F(QnCDataSetTest, AppendBlankOnAnEmptyTable) {
  open({});
  // An empty table is at both BOF and EOF.
  EXPECT_TRUE(ds.IsBof() && ds.IsEof());
  Select(ds.AreaNumber());
  ASSERT_TRUE(ALock());
  ds.AppendBlank();
  Unlock();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_FALSE(ds.IsEof());
  // A blank character field reads as "" because GetFieldData drops trailing spaces.
  EXPECT_EQ(shown(), "");
}

TEST_F(QnCDataSetTest, ReadOnlyRefusesEditing) {
  open({{"A1"}});
  ds.ReadOnly = true;
  // ReadOnly makes GetCanModify false, so Edit throws.
  EXPECT_THROW(ds.Edit(), data::DatabaseError);
}

}  // namespace
