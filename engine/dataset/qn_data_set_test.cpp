// The dataset over a work area: field round trips checked by an independent DBF reader,
// navigation over hidden deleted records, bookmarks, closed use and buffers in step with
// direct engine work.
#include "engine/dataset/qn_data_set.h"

#include "engine/dataset/dataset_testing.h"
#include "engine/index/expressions.h"
#include "engine/index/index_build.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/field_access.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record.h"

namespace {

using namespace qn;
using dataset_testing::TableDataSet;
using testing_support::dbfread;

// Fixture for the dataset tests; kFields is the six-field layout shared by the round-trip,
// type-letter and empty-table tests, with one field of each slot kind the record buffer knows: C,
// D, N with decimals (AMOUNT, a double slot), N without decimals (QTY, an int32 slot), L and M.
class QnDataSetTest : public dataset_testing::DatasetTest {
 protected:
  const std::vector<TFieldDef> kFields = {{"NAME", 'C', 8, 0}, {"WHEN", 'D', 0, 0}, {"AMOUNT", 'N', 8, 2},
                                          {"QTY", 'N', 5, 0},  {"DONE", 'L', 0, 0}, {"NOTES", 'M', 0, 0}};

  // Names of the records the dataset shows from First to Eof and from Last to Bof.
  static std::string walk(TQnDataSet& ds) {
    // Both loops depend on First and Last landing on Eof and Bof when nothing is visible, so a
    // dataset whose records are all hidden gives just "|".
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("NAME").AsString();
    out += "|";
    for (ds.Last(); !ds.Bof(); ds.Prior()) out += ds.FieldByName("NAME").AsString();
    return out;
  }
};

TEST_F(QnDataSetTest, FieldRoundTripsReadBackByDbfread) {
  // Set for the engine work done outside the dataset, such as building the table; the dataset sets
  // the switch itself from TableLanguage before each of its own calls.
  AnsiTables = true;
  const std::string path = table("trip", kFields, {});
  // Each case appends one record, so record k of the file belongs to cases[k], and both expected
  // texts are built and compared in that order.
  struct Case {
    const char* what;
    std::function<void(TableDataSet&)> write;
    const char* dbfread;  // the record as dbfread prints it
    const char* shown;    // NAME|WHEN|AMOUNT|QTY|DONE|NOTES as the dataset reads it back
  };
  // Picks the setter from the static type of value: double goes to SetAsFloat, int to
  // SetAsInteger, bool to SetAsBoolean, and anything else (the string literals, including "77" for
  // QTY) to SetAsString; the value is captured by copy so the returned writer outlives this call.
  const auto set = [](const char* field, auto value) {
    return [=](TableDataSet& ds) {
      if constexpr (std::is_same_v<decltype(value), double>)
        ds.FieldByName(field).SetAsFloat(value);
      else if constexpr (std::is_same_v<decltype(value), int>)
        ds.FieldByName(field).SetAsInteger(value);
      else if constexpr (std::is_same_v<decltype(value), bool>)
        ds.FieldByName(field).SetAsBoolean(value);
      else
        ds.FieldByName(field).SetAsString(value);
    };
  };
  // Worked numbers: "Bartholomew" is cut to the width of 8 as "Bartholo"; 12.3456 in N 8.2 is
  // stored as 12.35, and -0.125 as -0.13; an impossible day, a blank date text and a day number of
  // 1e9 all leave an empty date; with ANSI tables the byte \xe9 in the memo is read back by
  // dbfread as é.
  const Case cases[] = {
      {"C trimmed", set("NAME", "Ann   "), "'Ann'|None|0.0|0|False|None", "Ann||0|0|False|"},
      {"C cut", set("NAME", "Bartholomew"), "'Bartholo'|None|0.0|0|False|None", "Bartholo||0|0|False|"},
      {"D", set("WHEN", "12/31/2026"), "''|datetime.date(2026, 12, 31)|0.0|0|False|None", "|12/31/2026|0|0|False|"},
      {"D empty", [](TableDataSet& ds) { ds.FieldByName("WHEN").Clear(); }, "''|None|0.0|0|False|None", "||0|0|False|"},
      {"D blank text", set("WHEN", "  /  /    "), "''|None|0.0|0|False|None", "||0|0|False|"},
      {"D invalid", [](TableDataSet& ds) { ds.SetDField("WHEN", "02/30/2026"); }, "''|None|0.0|0|False|None",
       "||0|0|False|"},
      {"D beyond the calendar", [](TableDataSet& ds) { ds.FieldByName("WHEN").SetAsDateTime(1e9); },
       "''|None|0.0|0|False|None", "||0|0|False|"},
      {"N rounded", set("AMOUNT", 12.3456), "''|None|12.35|0|False|None", "||12.35|0|False|"},
      {"N negative", set("AMOUNT", -0.125), "''|None|-0.13|0|False|None", "||-0.13|0|False|"},
      {"N integer", set("QTY", -42), "''|None|0.0|-42|False|None", "||0|-42|False|"},
      {"N integer text", set("QTY", "77"), "''|None|0.0|77|False|None", "||0|77|False|"},
      {"L", set("DONE", true), "''|None|0.0|0|True|None", "||0|0|True|"},
      {"M", set("NOTES", "caf\xe9 note"), "''|None|0.0|0|False|'café note'", "||0|0|False|caf\xe9 note"},
  };
  {
    // Scoped so this dataset is gone before dbfread reads the file below.
    TableDataSet ds("trip");
    ds.SetDbfFileName(path);
    ds.TableLanguage = TQnTableLanguage::tlAnsi;
    ds.Open();
    for (const Case& c : cases) {
      ds.Append();
      c.write(ds);
      ds.Post();
      // Engine errors other than those of an open stay in ErrorCode and raise nothing, so each
      // post is checked here.
      EXPECT_EQ(ErrorCode, 0) << c.what << ": " << ErrorDetail;
    }
  }
  // Only one warning is expected for all the cases: the one DateSlotText gives for a day the date
  // style cannot show.
  EXPECT_EQ(status.warnings, std::vector<std::string>{"        Invalid date       "});
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.dbfread) + "\n";
  EXPECT_EQ(dbfread(path), expected);

  // A fresh dataset reads the values back from the file, not from buffers left by the one that
  // wrote them.
  TableDataSet ds("trip");
  ds.SetDbfFileName(path);
  ds.TableLanguage = TQnTableLanguage::tlAnsi;
  ds.Open();
  ds.First();
  for (const Case& c : cases) {
    std::string shown;
    // An empty date shows as "" and a zero number as "0", which is what the shown texts hold for
    // fields a case left alone.
    for (int i = 0; i < ds.FieldCount(); ++i) shown += (i ? "|" : "") + ds.Fields(i).AsString();
    EXPECT_EQ(shown, c.shown) << c.what;
    ds.Next();
  }
  // An empty write clears the memo; a date the user's format cannot read changes nothing.
  ds.Last();
  ds.Edit();
  ds.FieldByName("NOTES").SetAsString("");
  // The last record is the memo case, whose WHEN is already empty, so the refused date leaves it
  // as it was.
  EXPECT_THROW(ds.FieldByName("WHEN").SetAsString("02/30/2026"), data::ConvertError);
  ds.Post();
  ds.Close();
  const std::string out = dbfread(path);
  // rfind starts at size() - 2 to step over the final newline, so the substring is the last
  // record's line alone, with NOTES now None.
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "''|None|0.0|0|False|None\n");
}

TEST_F(QnDataSetTest, HiddenDeletedRecordsAreSkippedBothWays) {
  // No index layer yet: the walks are in record order only.
  struct Case {
    std::vector<int> deleted;
    const char* shown;
  } cases[] = {{{}, "abcde|edcba"},    {{1}, "bcde|edcb"},  {{3}, "abde|edba"},
               {{5}, "abcd|dcba"},     {{1, 3, 5}, "bd|db"}, {{1, 2, 3, 4, 5}, "|"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The table is rebuilt for each case so that deletions from earlier cases do not carry over.
    const std::string path = table("walk", {{"NAME", 'C', 1, 0}}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    TableDataSet ds("walk");
    ds.SetDbfFileName(path);
    ds.HideDeletedRecs = true;
    ds.Open();
    for (int n : c.deleted) {
      // The deletion is made straight through the engine on the dataset's area; the dataset shows
      // it only after the Refresh below.
      Select(ds.AreaNumber());
      GO(n);
      ASSERT_TRUE(RLock());
      DeleteRec();
      Unlock();
    }
    ds.Refresh();
    EXPECT_EQ(walk(ds), c.shown);
    for (int n = 1; n <= 5; ++n) {
      // A bookmark is the 4-byte record number, so one is built by hand for each record; records
      // that are deleted and hidden do not count as valid.
      data::Bookmark mark(4);
      SetSlotInt(mark.data(), n);
      const bool hidden = std::find(c.deleted.begin(), c.deleted.end(), n) != c.deleted.end();
      EXPECT_EQ(ds.BookmarkValid(mark), !hidden) << n;
    }
    // The switch is read before each engine call, so turning it off and refreshing brings every
    // record back.
    ds.HideDeletedRecs = false;
    ds.Refresh();
    EXPECT_EQ(walk(ds), "abcde|edcba");
    ds.First();
    // The first record shown is record 1, so its deletion flag is set only in the cases that
    // deleted record 1.
    EXPECT_EQ(ds.RecordDeleted(), !c.deleted.empty() && c.deleted[0] == 1);
  }
}

TEST_F(QnDataSetTest, HiddenDeletedRecordsAreSkippedInKeyOrder) {
  // Expressions and the index layer are started before any index is built.
  StartExpressions();
  IndexInit();
  // Key order a b c d e is record order 2 4 1 5 3; the first, a middle and the last key go.
  const std::string path = table("keyed", {{"NAME", 'C', 1, 0}}, {{"c"}, {"a"}, {"e"}, {"b"}, {"d"}});
  TableDataSet ds("keyed");
  ds.SetDbfFileName(path);
  ds.HideDeletedRecs = true;
  ds.Open();
  Select(ds.AreaNumber());
  ASSERT_TRUE(MakeIndexAndOpen({{"NAME", "NAME", "", false, false}}, "")) << ErrorDetail;
  // Records 2, 1 and 3 hold keys a, c and e, which leaves b (record 4) and d (record 5) visible.
  for (int n : {2, 1, 3}) {
    GO(n);
    ASSERT_TRUE(RLock());
    DeleteRec();
    Unlock();
  }
  // The dataset is expected to report itself as not sequenced here, with an index order in force
  // and deleted records hidden.
  EXPECT_FALSE(ds.IsSequenced());
  ds.Refresh();
  EXPECT_EQ(walk(ds), "bd|db");
  for (int n = 1; n <= 5; ++n) {
    data::Bookmark mark(4);
    SetSlotInt(mark.data(), n);
    EXPECT_EQ(ds.BookmarkValid(mark), n == 4 || n == 5) << n;
  }
  ds.HideDeletedRecs = false;
  ds.Refresh();
  EXPECT_EQ(walk(ds), "abcde|edcba");
}

TEST_F(QnDataSetTest, DeleteAndRestoreThroughTheDataset) {
  const std::string path = table("del", {{"NAME", 'C', 1, 0}}, {{"a"}, {"b"}, {"c"}});
  TableDataSet ds("del");
  ds.SetDbfFileName(path);
  ds.HideDeletedRecs = true;
  ds.Open();
  // Steps onto b; deleting it with deleted records hidden moves the dataset on to c.
  ds.Next();
  ds.SetRecordDeleted(true);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "c");
  EXPECT_EQ(walk(ds), "ac|ca");
  ds.HideDeletedRecs = false;
  std::vector<std::string> events;
  ds.BeforeRestore = [&](data::DataSet&) { events.push_back("before"); };
  ds.AfterRestore = [&](data::DataSet&) { events.push_back("after"); };
  // Record 2 can be reached again only because hidden records are now shown.
  ds.SetRecNo(2);
  EXPECT_TRUE(ds.RecordDeleted());
  ds.SetRecordDeleted(false);
  EXPECT_FALSE(ds.RecordDeleted());
  // The handlers are set after the deletion, so they record only the restore, which calls each
  // handler once and in this order.
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  ds.HideDeletedRecs = true;
  EXPECT_EQ(walk(ds), "abc|cba");
}

TEST_F(QnDataSetTest, CalculatedFieldsAndDeferredSynchronisation) {
  const std::string path = table("calc", {{"NAME", 'C', 1, 0}, {"QTY", 'N', 3, 0}}, {{"a", "1"}, {"b", "2"}});
  TableDataSet ds("calc");
  ds.SetDbfFileName(path);
  // Added before Open so that the calculated field is part of the dataset's fields and has a place
  // in the record buffer.
  auto& twice = ds.AddField(std::make_unique<data::IntegerField>("TWICE"));
  twice.SetKind(data::FieldKind::Calculated);
  ds.OnCalcFields = [](data::DataSet& d) { d.FieldByName("TWICE").SetAsInteger(2 * d.FieldByName("QTY").AsInteger()); };
  ds.Open();
  // TWICE = 2 * QTY: 2 for a (QTY 1), then 4 for b (QTY 2).
  EXPECT_EQ(twice.AsInteger(), 2);
  ds.Next();
  EXPECT_EQ(twice.AsInteger(), 4);
  ds.OnCalcFields = [](data::DataSet& d) { d.FieldByName("QTY").SetAsInteger(0); };
  EXPECT_THROW(ds.Prior(), data::DatabaseError);  // data fields are not written while calculating
  ds.OnCalcFields = nullptr;

  // Moved straight through the engine while controls are off: the buffers follow when
  // they come back.
  ds.DisableControls();
  Select(ds.AreaNumber());
  GO(1);
  // The active record is copied at once; RecNo and the next move are then expected to follow the
  // engine's position once controls are enabled again.
  ds.SyncWithArea();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "a");  // the record is copied at once
  ds.EnableControls();
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Next();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "b");
}

TEST_F(QnDataSetTest, CurrentRecordTypeLettersAndWhatANumberFieldCanHold) {
  const std::string path = table("hold", kFields, {{"ann", "01/02/2026", "12.5", "7", "T"}});
  TableDataSet ds("hold");
  ds.SetDbfFileName(path);
  auto& calc = ds.AddField(std::make_unique<data::IntegerField>("CALC"));
  calc.SetKind(data::FieldKind::Calculated);
  std::vector<std::uint8_t> record;
  ds.Open();
  ASSERT_TRUE(ds.GetCurrentRecord(record));
  // Deletion flag, NAME (length byte and 8 characters), WHEN (8), AMOUNT (8), QTY (4),
  // DONE (2), NOTES (4): the stored data without the calculated field.
  ASSERT_EQ(record.size(), 1u + 9 + 8 + 8 + 4 + 2 + 4);
  // Byte 0 is the deletion flag and byte 1 NAME's length byte, so NAME's characters start at byte
  // 2.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[2]), 3), "ann");
  EXPECT_EQ(ds.FieldTypeLetter(ds.FieldByName("AMOUNT")), 'N');
  // Lower-case "done" still finds DONE, because the field map looks names up without regard to
  // case.
  EXPECT_EQ(ds.FieldTypeLetter(ds.FieldByName("done")), 'L');
  EXPECT_EQ(ds.FieldTypeLetter(calc), 'C');

  data::Field& amount = ds.FieldByName("AMOUNT");  // N 8.2
  data::Field& qty = ds.FieldByName("QTY");        // N 5.0
  // An N 8.2 field holds at most 99999.99 (five digits, the point and two decimals), and at least
  // -9999.99, since the sign takes one of the eight places; N 5.0 works out the same way to 99999
  // and -9999.
  EXPECT_EQ(amount.MaxValue, 99999.99);
  EXPECT_EQ(amount.MinValue, -9999.99);
  EXPECT_EQ(qty.MaxValue, 99999);
  EXPECT_EQ(qty.MinValue, -9999);
  ds.Edit();
  // Values just past either bound raise ConvertError; the bound itself is accepted and stored, as
  // dbfread then shows.
  EXPECT_THROW(amount.SetText("100000"), data::ConvertError);
  EXPECT_THROW(qty.SetText("-10000"), data::ConvertError);
  amount.SetText("99999.99");
  ds.Post();
  EXPECT_EQ(dbfread(path), "'ann'|datetime.date(2026, 1, 2)|99999.99|7|True|None\n");
  ds.Close();
  // With no records there is no current record to copy, so GetCurrentRecord returns false.
  table("empty", kFields, {});
  ds.SetDbfFileName(dir.file("empty.dbf"));
  ds.Open();
  EXPECT_FALSE(ds.GetCurrentRecord(record));
}

TEST_F(QnDataSetTest, AWhileRangeBoundsTheWalksAndBringsAnOutsiderBack) {
  const std::string path = table("range", {{"NAME", 'C', 1, 0}}, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
  TableDataSet ds("range");
  ds.SetDbfFileName(path);
  ds.Open();
  // The condition is set directly on the dataset's work area, so only b, c and d are inside the
  // range.
  WorkAreas[ds.AreaNumber()]->whileFunc = [] { return FieldAsText(1) >= "b" && FieldAsText(1) <= "d"; };
  // Each walk starts inside the range: one that ran off it stands on the record that failed
  // the condition, and the range is then empty until the dataset is put back into it.
  const auto walkInside = [&] {
    std::string out;
    for (const bool forward : {true, false}) {
      Select(ds.AreaNumber());
      // Record 3 (c) is inside the range, so each walk starts from within it.
      GO(3);
      ds.SyncWithArea();
      if (forward)
        for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("NAME").AsString() + "|";
      else
        for (ds.Last(); !ds.Bof(); ds.Prior()) out += ds.FieldByName("NAME").AsString();
    }
    return out;
  };
  EXPECT_EQ(walkInside(), "b|c|d|dcb");
  ds.Append();
  ds.FieldByName("NAME").SetAsString("z");
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 6);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "b");  // back on the last record it stood on inside
  Select(ds.AreaNumber());
  GO(4);
  ds.SyncWithArea();
  // Record 4 is d; changing it to y takes it out of the range, so the dataset moves back to c and
  // the range now holds only b and c.
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("y");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "c");  // the record before it is still inside
  EXPECT_EQ(walkInside(), "b|c|cb");
}

TEST_F(QnDataSetTest, EmptyTable) {
  const std::string path = table("empty", kFields, {});
  TableDataSet ds("empty");
  ds.SetDbfFileName(path);
  ds.Open();
  EXPECT_TRUE(ds.Bof() && ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 0);
  ds.First();
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "");
  EXPECT_TRUE(ds.FieldByName("WHEN").IsNull());
  // The edit mask and precision are expected to come from the field definitions even while the
  // table has no records.
  EXPECT_EQ(ds.FieldByName("WHEN").EditMask, "99/99/9999;1; ");
  EXPECT_EQ(dynamic_cast<data::FloatField&>(ds.FieldByName("AMOUNT")).Precision, 8);
  // In browse state there is nothing to post, so Post leaves the state unchanged.
  ds.Post();  // nothing to post in browse state
  EXPECT_EQ(ds.State(), data::DataSetState::Browse);
  EXPECT_TRUE(ds.IsBof() && ds.IsEof());
}

TEST_F(QnDataSetTest, ClosedDatasetStopsWithItsErrorAndLeavesOtherAreasAlone) {
  const std::string path = table("other", {{"NAME", 'C', 4, 0}}, {{"keep"}});
  // Area 5 holds another table, so the test can check that the failed call touches neither the
  // selection nor that area.
  Select(5);
  UseTable(path, {});
  TableDataSet ds("Clients");
  try {
    ds.GetCField("NAME");
    FAIL() << "no error";
  } catch (const EQuenError& e) {
    // The message names the dataset and the method that was called.
    EXPECT_EQ(std::string(e.what()), "Error # 1103 (Invalid Operation )\r\nDatabase is not open [Clients.GetCField]");
  }
  // The error is raised before any area is selected, so area 5 is still selected and stays on its
  // record.
  EXPECT_EQ(SelectedArea(), 5);
  EXPECT_EQ(GetAlias(), "OTHER");
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(QnDataSetTest, OpenFailuresRaise) {
  TableDataSet unnamed("Unnamed");
  EXPECT_THROW(unnamed.Open(), EQuenError);
  TableDataSet missing("Missing");
  missing.SetDbfFileName(dir.file("nothing"));
  // A name given without an extension gets ".DBF" added.
  EXPECT_EQ(missing.DbfFileName(), dir.file("nothing.DBF"));
  try {
    missing.Open();
    FAIL() << "opened";
  } catch (const EQuenError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Error # 2 (File not found)")) << e.what();
  }
  // A failed open leaves the dataset inactive.
  EXPECT_FALSE(missing.Active());
}

TEST_F(QnDataSetTest, DatasetsOnOneTableKeepTheirOwnAreaAndSwitches) {
  const std::string path = table("two", {{"NAME", 'C', 1, 0}}, {{"a"}, {"b"}, {"c"}});
  TableDataSet first("first"), second("second");
  for (TableDataSet* ds : {&first, &second}) {
    ds->SetDbfFileName(path);
    ds->Open();
  }
  // Each dataset opens the table in its own work area.
  EXPECT_NE(first.AreaNumber(), second.AreaNumber());
  second.HideDeletedRecs = true;
  first.Last();
  second.Next();
  EXPECT_EQ(first.FieldByName("NAME").AsString(), "c");
  EXPECT_EQ(second.FieldByName("NAME").AsString(), "b");
  first.Prior();
  // The engine's HideDeleted switch follows the dataset that made the last call, here first with
  // its switch off, not second.
  EXPECT_FALSE(HideDeleted);  // re-set from the dataset that worked last
  EXPECT_EQ(first.FieldByName("NAME").AsString(), "b");
}

TEST_F(QnDataSetTest, BuffersOfSeveralRecordsFollowTheEngine) {
  const std::string path = table("grid", {{"NAME", 'C', 1, 0}, {"QTY", 'N', 3, 0}},
                                 {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
  TableDataSet ds("grid");
  ds.SetDbfFileName(path);
  TQnDataLink link;
  // With three buffers the link holds rows for three records, and moving to record 3 leaves the
  // engine standing there.
  link.SetBufferCount(3);
  link.SetDataSet(&ds);
  ds.Open();
  EXPECT_EQ(link.RecordCount(), 3);
  ds.MoveBy(2);
  EXPECT_EQ(ds.RecNo(), 3);
  Select(ds.AreaNumber());
  EXPECT_EQ(RecNo(), 3);  // the engine stands on the active record
  ds.Edit();
  ds.FieldByName("QTY").SetAsInteger(30);
  ds.Post();
  // Making row 0 active puts the engine's typed record back on record a, so field 2 (QTY) reads 1
  // there.
  link.SetActiveRecord(0);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "a");
  EXPECT_EQ(SlotInt(FieldAddress(2)), 1);  // a grid row made active reaches the typed record
  link.SetActiveRecord(2);
  ds.Close();
  // The table is reopened straight through the engine after the dataset closes, to show that the
  // posted 30 reached the file.
  USE(path);
  GO(3);
  EXPECT_EQ(testing_support::getField(2), "30");
}

}  // namespace
