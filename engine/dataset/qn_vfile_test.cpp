// Memory tables: append modes and key makers, keys that change, filling from and saving
// to DBF tables.
#include "engine/dataset/qn_vfile.h"

#include "engine/dataset/dataset_testing.h"
#include "engine/storage/field_access.h"
#include "engine/storage/locks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/text.h"

namespace {

using namespace qn;

class QnVFileTest : public dataset_testing::DatasetTest {
 protected:
  void setUpTable(TQnVFile& ds, LStatusType mode = LStatusType::FIFO) {
    // Laid out by memorySlotSize, the fields sit at offsets 1, 6, 13 and 21, making a 22-byte
    // record.
    ds.DbfFields = {"name, C, 4, 0", "city, C, 6, 0", "qty, N, 6, 2", "ok, L, 1, 0"};
    // The engine writes this as mem.DBF, the path the saving tests read.
    ds.SetDbfFileName(dir.file("mem"));
    ds.SetAppendMode(mode);
  }
  static void add(TQnVFile& ds, const std::string& name, const std::string& city = "") {
    ds.Append();
    ds.FieldByName("name").SetAsString(name);
    ds.FieldByName("city").SetAsString(city);
    ds.Post();
  }
  static std::string names(TQnVFile& ds) {
    std::string out;
    // Single-letter names concatenated in dataset order give strings like "cab".
    for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("name").AsString();
    return out;
  }
  // name|qty per record of a DBF, through the engine.
  std::string onDisk(const std::string& path) {
    Select(0);
    USE(path);
    // Deleted records stay visible so they can be marked with "*" after the trimmed first field.
    HideDeleted = false;
    std::string out;
    for (GoTop(); !dEOF(); SKIP(1)) out += AllTrim(FieldAsText(1)) + (Deleted() ? "*" : "") + " ";
    CloseArea();
    return out;
  }
};

// Records are added as c/Oslo, a/Rome, b/Lima. By city, ascending order is Lima, Oslo, Rome,
// giving "bca", and descending gives "acb"; the default key is the name.
TEST_F(QnVFileTest, AppendModesWithDefaultAndCustomKeys) {
  struct Case {
    LStatusType mode;
    bool byCity;
    const char* order;
  } cases[] = {{LStatusType::FIFO, false, "cab"},       {LStatusType::LIFO, false, "bac"},
               {LStatusType::ASCENDING, false, "abc"},  {LStatusType::DESCENDING, false, "cba"},
               {LStatusType::ASCENDING, true, "bca"},   {LStatusType::DESCENDING, true, "acb"}};
  for (const Case& c : cases) {
    TQnVFile ds("mem");
    setUpTable(ds, c.mode);
    // The key maker reads the city of the record in the dataset's own typed record.
    if (c.byCity) ds.KeyMakerAddress = [&ds] { return ds.GetCField("city"); };
    ds.Open();
    add(ds, "c", "Oslo");
    add(ds, "a", "Rome");
    add(ds, "b", "Lima");
    EXPECT_EQ(names(ds), c.order) << static_cast<int>(c.mode) << c.byCity;
  }
}

TEST_F(QnVFileTest, InsertionModeInsertsAtTheCurrentRecord) {
  TQnVFile ds("mem");
  setUpTable(ds, LStatusType::INSERTION);
  ds.Open();
  add(ds, "a");
  add(ds, "b");
  add(ds, "c");
  EXPECT_EQ(names(ds), "abc");  // appending is inserting at the end
  const auto insert = [&](const char* name) {
    ds.Insert();
    ds.FieldByName("name").SetAsString(name);
    ds.Post();
  };
  ds.First();
  ds.Next();
  // Inserting at "b" puts "d" before it, and the cursor stays on the new record.
  insert("d");  // takes the place of the record it was inserted at
  EXPECT_EQ(ds.FieldByName("name").AsString(), "d");
  EXPECT_EQ(names(ds), "adbc");
  ds.First();
  insert("e");
  EXPECT_EQ(names(ds), "eadbc");
}

TEST_F(QnVFileTest, AChangedKeyMovesItsRecord) {
  TQnVFile ds("mem");
  setUpTable(ds, LStatusType::ASCENDING);
  ds.Open();
  for (const char* n : {"a", "b", "c", "d"}) add(ds, n);
  ds.First();
  ds.Next();
  ds.Edit();
  ds.FieldByName("name").SetAsString("z");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("name").AsString(), "z");
  // Renaming "b" to "z" moves the record to the end, position 4 of 4.
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(names(ds), "acdz");
  ds.SetAppendMode(LStatusType::DESCENDING);  // re-sorted at once
  EXPECT_EQ(names(ds), "zdca");
  add(ds, "e");
  EXPECT_EQ(names(ds), "zedca");
}

TEST_F(QnVFileTest, FilledFromADbfOfAnotherStructureFieldByField) {
  // The extra field has no partner and is dropped; the integer N5,0 quantity becomes the double
  // qty.
  const std::string path = table("mem", {{"NAME", 'C', 10, 0}, {"EXTRA", 'C', 3, 0}, {"QTY", 'N', 5, 0}},
                                 {{"Alexander", "x", "12"}, {"Bo", "y", "-3"}, {"Gone", "z", "1"}});
  Select(0);
  USE(path);
  // The third record, "Gone", is deleted so that hiding it can be checked.
  GO(3);
  ASSERT_TRUE(RLock());
  DeleteRec();
  CloseArea();
  for (const bool hide : {true, false}) {
    TQnVFile ds("mem");
    setUpTable(ds);
    ds.PopulateFromDisk = true;
    ds.HideDeletedRecs = hide;
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), hide ? 2 : 3);
    EXPECT_FALSE(ds.TableModified());
    ds.First();
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Alex");
    EXPECT_DOUBLE_EQ(ds.FieldByName("qty").AsFloat(), 12);
    // These fields have no DBF partner, so they stay blank or false.
    EXPECT_EQ(ds.FieldByName("city").AsString(), "");
    EXPECT_FALSE(ds.FieldByName("ok").AsBoolean());
    ds.Last();
    EXPECT_EQ(ds.RecordDeleted(), !hide);
  }
  // A missing DBF is not an error; the table simply opens empty.
  TQnVFile missing("missing");
  setUpTable(missing);
  missing.SetDbfFileName(dir.file("nothing"));
  missing.PopulateFromDisk = true;
  missing.Open();
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_EQ(ErrorCode, 0);
}

TEST_F(QnVFileTest, SavedToDiskOnlyWhenModified) {
  const std::string path = dir.file("mem.DBF");
  {
    TQnVFile ds("mem");
    setUpTable(ds);
    ds.SaveToDisk = true;
    ds.Open();
    add(ds, "a");
    add(ds, "b");
    ds.Last();
    ds.SetRecordDeleted(true);
    EXPECT_TRUE(ds.TableModified());
  }
  EXPECT_EQ(onDisk(path), "a b* ");
  {
    TQnVFile ds("mem");
    setUpTable(ds);
    ds.SaveToDisk = ds.PopulateFromDisk = ds.HideDeletedRecs = true;
    ds.Open();
    // Changed on disk behind the table's back: a table without changes leaves the file alone.
    Select(0);
    USE(path);
    testing_support::appendRecord({"c"});
    CloseArea();
  }
  EXPECT_EQ(onDisk(path), "a b* c ");
  {
    TQnVFile ds("mem");
    setUpTable(ds);
    ds.SaveToDisk = ds.PopulateFromDisk = ds.HideDeletedRecs = true;
    ds.Open();
    // After the edit, the write replaces the file with the loaded records, so the hidden "b"
    // disappears.
    ds.SetCField("name", "A");
    ds.Post();
  }
  EXPECT_EQ(onDisk(path), "A c ");
}

TEST_F(QnVFileTest, RecordsThatCannotBeWrittenAreReportedAndTheTableStaysModified) {
  const std::string path = dir.file("mem.DBF");
  TQnVFile ds("mem");
  setUpTable(ds);
  ds.Open();
  // With 100 records the progress window is requested, and its callback grabs the lock.
  for (int i = 0; i < 100; ++i) add(ds, std::to_string(i));
  // Someone takes the append lock of the new file while the progress window comes up.
  int holder = 0;
  StatusCallbacks callbacks = recorder();
  callbacks.progress = [&](const std::string&) -> std::unique_ptr<ProgressWindow> {
    Select(0);
    holder = SelectedArea();
    USE(path);
    // Holding the new file's append lock from another area makes every append in WriteToDisk fail.
    EXPECT_TRUE(ALock());
    return nullptr;
  };
  SetStatusCallbacks(callbacks);
  ds.WriteToDisk();
  EXPECT_TRUE(ds.TableModified());
  // All the refusals produce a single warning.
  EXPECT_EQ(status.warnings, std::vector<std::string>{"Lock failed [Insert]"});
  // While the holder keeps the file open it cannot even be re-created.
  ds.WriteToDisk();
  EXPECT_TRUE(ds.TableModified());
  EXPECT_EQ(status.warnings.back(), "Could not create '" + path + "'");
  Select(holder);
  CloseArea();
  // The recorder without the lock-grabbing callback lets the third write store all 100 records.
  SetStatusCallbacks(recorder());
  ds.WriteToDisk();
  EXPECT_FALSE(ds.TableModified());
  Select(0);
  USE(path);
  EXPECT_EQ(RecCount(), 100);
}

TEST_F(QnVFileTest, LongCopiesShowProgress) {
  for (const int count : {99, 100, 250}) {
    status.progress.clear();
    TQnVFile ds("mem");
    setUpTable(ds);
    ds.Open();
    for (int i = 0; i < count; ++i) add(ds, std::to_string(i));
    ds.WriteToDisk();
    if (count < 100) {
      EXPECT_TRUE(status.progress.empty());
    } else {
      ASSERT_FALSE(status.progress.empty());
      EXPECT_EQ(status.progress[0], "Writing to disk...");
      // A step whenever the record number is a multiple of a hundredth of the count.
      EXPECT_EQ(status.progress.size(), 1u + static_cast<std::size_t>(count / (count / 100))) << count;
    }
  }
}

TEST_F(QnVFileTest, TablesOpenedTogetherHaveTheirOwnAliases) {
  TQnVFile first("one"), second("two");
  for (TQnVFile* ds : {&first, &second}) {
    setUpTable(*ds);
    ds->Open();
  }
  EXPECT_TRUE(first.Active() && second.Active());
  add(first, "x");
  EXPECT_TRUE(second.IsEmpty());
  // A table that was never opened throws on field access.
  EXPECT_THROW(TQnVFile("none").GetCField("name"), EQuenError);
  // With no DbfFields, OpenArea warns and the open fails.
  TQnVFile empty("empty");
  empty.SetDbfFileName(dir.file("e"));
  EXPECT_THROW(empty.Open(), data::DatabaseError);
  EXPECT_EQ(status.warnings, std::vector<std::string>{"FieldList.Count is <= 0 trying to create a database"});
}

}  // namespace
