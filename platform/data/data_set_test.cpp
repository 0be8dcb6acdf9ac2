// The dataset model over a small in-memory cursor: buffer ring, moves, editing, bookmarks,
// calculated fields, events, data links and the field conversions.
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace data;

// Rows of (name, qty); the cursor is a row index, -1 before the first, size() after the last.
// Buffer: name 11 bytes | qty 4 | calculated area | flag 1 | row 4.
class RowDataSet : public DataSet {
 public:
  // A name is copied into the buffer with at most 10 characters, and the zeroed eleventh byte ends
  // it.
  struct Row {
    std::string name;
    std::int32_t qty;
  };
  std::vector<Row> rows;
  std::vector<std::string>* journal = nullptr;

  // Four bookmark bytes hold the row index that GetBookmarkData copies.
  explicit RowDataSet(std::vector<Row> r) : DataSet("Rows"), rows(std::move(r)) { BookmarkSize = 4; }
  ~RowDataSet() override { Close(); }

  bool GetFieldData(const Field& field, void* buffer) override {
    // In CalcFields state the calculation buffer is used, so OnCalcFields reads and writes the
    // record being calculated rather than the active one.
    RecordBuffer rec = State() == DataSetState::CalcFields ? CalcBuffer() : ActiveBuffer();
    if (field.Calculated()) {
      // Each calculated slot is one null flag byte followed by DataSize bytes of value. The flag
      // becomes the not-null result.
      const std::uint8_t* slot = rec + kCalc + field.Offset();
      std::memcpy(buffer, slot + 1, static_cast<std::size_t>(field.DataSize()));
      return slot[0] != 0;
    }
    if (field.FieldNo() == 1) std::memcpy(buffer, rec, 11);
    if (field.FieldNo() == 2) std::memcpy(buffer, rec + 11, 4);
    // Data fields are never null in this set.
    return true;
  }
  void SetFieldData(Field& field, const void* buffer) override {
    RecordBuffer rec = State() == DataSetState::CalcFields ? CalcBuffer() : ActiveBuffer();
    if (field.Calculated()) {
      std::uint8_t* slot = rec + kCalc + field.Offset();
      // A nullptr buffer, from Field::Clear, only lowers the null flag of a calculated slot.
      slot[0] = buffer != nullptr;
      if (buffer) std::memcpy(slot + 1, buffer, static_cast<std::size_t>(field.DataSize()));
    } else {
      std::memcpy(field.FieldNo() == 1 ? rec : rec + 11, buffer, field.FieldNo() == 1 ? 11 : 4);
    }
    // The base set hears about every change, with the field named, which is how the calculated
    // fields are recalculated after a qty edit.
    DataEvent(data::DataEvent::FieldChange, &field);
  }
  int RecordCount() override { return static_cast<int>(rows.size()); }

 protected:
  // The calculated area begins after name (11 bytes) and qty (4 bytes).
  static constexpr int kCalc = 15;
  // With no calculated fields the flag sits at 15, the bookmark at 16 to 19, and GetRecordSize is
  // 20.
  int flagAt() const { return kCalc + CalcFieldsSize(); }
  void InternalOpen() override {
    FieldDefs() = {{"NAME", FieldType::String, 10, 1}, {"QTY", FieldType::Integer, 0, 2}};
    // Fields are built from the defs only when the set uses default fields. Binding then attaches
    // every field.
    if (DefaultFields()) CreateFields();
    BindFields();
    cursor_ = -1;
    open_ = true;
  }
  void InternalClose() override { open_ = false; }
  bool IsCursorOpen() override { return open_; }
  std::size_t GetRecordSize() override { return static_cast<std::size_t>(flagAt() + 5); }
  GetResult GetRecord(RecordBuffer buffer, GetMode mode, bool) override {
    const int n = static_cast<int>(rows.size());
    // Running past either end clamps the cursor to -1 or size(). For example, with 5 rows, Next
    // from index 4 leaves the cursor at 5 and returns Eof, and a later Prior reads row 4 again.
    if (mode == GetMode::Next && ++cursor_ >= n) return cursor_ = n, GetResult::Eof;
    if (mode == GetMode::Prior && --cursor_ < 0) return cursor_ = -1, GetResult::Bof;
    if (mode == GetMode::Current && (cursor_ < 0 || cursor_ >= n)) return GetResult::Error;
    // The record is zeroed first, so strncpy of a long name still leaves the terminator and the
    // calculated slots start null.
    std::memset(buffer, 0, GetRecordSize());
    std::strncpy(reinterpret_cast<char*>(buffer), rows[static_cast<std::size_t>(cursor_)].name.c_str(), 10);
    std::memcpy(buffer + 11, &rows[static_cast<std::size_t>(cursor_)].qty, 4);
    buffer[flagAt()] = static_cast<std::uint8_t>(BookmarkFlag::Current);
    std::memcpy(buffer + flagAt() + 1, &cursor_, 4);
    // Calculated fields are filled each time a row is read into a buffer.
    GetCalcFields(buffer);
    return GetResult::OK;
  }
  // First and Last put the cursor just outside the rows, so the following Next or Prior reads the
  // first or last row.
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows.size()); }
  // A new record starts with an empty name and qty 0 before OnNewRecord runs.
  void InternalInitRecord(RecordBuffer buffer) override { std::memset(buffer, 0, GetRecordSize()); }
  void InternalPost() override {
    RecordBuffer rec = ActiveBuffer();
    Row row{reinterpret_cast<const char*>(rec), 0};
    std::memcpy(&row.qty, rec + 11, 4);
    // A negative qty fails the post with the message that the post-error test checks.
    if (row.qty < 0) throw DatabaseError("negative");
    if (State() == DataSetState::Edit) {
      rows[static_cast<std::size_t>(cursor_)] = row;
    } else {
      // Both insert and append add the row at the end and point the cursor at it.
      rows.push_back(row);
      cursor_ = static_cast<int>(rows.size()) - 1;
    }
  }
  void InternalDelete() override {
    rows.erase(rows.begin() + cursor_);
    // Deleting the last row moves the cursor to the new last row, or to -1 when no rows remain.
    if (cursor_ >= static_cast<int>(rows.size())) cursor_ = static_cast<int>(rows.size()) - 1;
  }
  void InternalGotoBookmark(const std::uint8_t* bookmark) override { std::memcpy(&cursor_, bookmark, 4); }
  void InternalSetToRecord(RecordBuffer buffer) override { InternalGotoBookmark(buffer + flagAt() + 1); }
  void GetBookmarkData(RecordBuffer buffer, std::uint8_t* data) override { std::memcpy(data, buffer + flagAt() + 1, 4); }
  void SetBookmarkData(RecordBuffer buffer, const std::uint8_t* data) override { std::memcpy(buffer + flagAt() + 1, data, 4); }
  BookmarkFlag GetBookmarkFlag(RecordBuffer buffer) override { return static_cast<BookmarkFlag>(buffer[flagAt()]); }
  void SetBookmarkFlag(RecordBuffer buffer, BookmarkFlag flag) override { buffer[flagAt()] = static_cast<std::uint8_t>(flag); }
  void ClearCalcFields(RecordBuffer buffer) override { std::memset(buffer + kCalc, 0, static_cast<std::size_t>(CalcFieldsSize())); }

 private:
  int cursor_ = -1;
  bool open_ = false;
};

// Records what a control would hear.
class RecordingLink : public DataLink {
 public:
  // Every notification is appended as one word in arrival order, and the tests compare whole
  // sequences.
  std::vector<std::string> heard;

 protected:
  void ActiveChanged() override { heard.push_back("active"); }
  void EditingChanged() override { heard.push_back("editing"); }
  void RecordChanged(const Field*) override { heard.push_back("record"); }
  void DataSetChanged() override { heard.push_back("changed"); }
  void DataSetScrolled() override { heard.push_back("scrolled"); }
};

std::vector<RowDataSet::Row> sample() { return {{"ann", 1}, {"bob", 2}, {"cy", 3}, {"dee", 4}, {"eve", 5}}; }

std::string walk(DataSet& ds) {
  std::string out;
  // Leaves the dataset at Eof. Each name is followed by one space.
  for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("name").AsString() + " ";
  return out;
}

TEST(DataSetTest, MovesThroughTheRecordsWithOneOrSeveralBuffers) {
  for (const int buffers : {1, 3}) {
    SCOPED_TRACE(buffers);
    RowDataSet ds(sample());
    RecordingLink link;
    // The link's buffer count sets how many records the dataset keeps around the active one.
    link.SetBufferCount(buffers);
    link.SetDataSet(&ds);
    ds.Open();
    EXPECT_EQ(link.RecordCount(), buffers);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(walk(ds), "ann bob cy dee eve ");
    EXPECT_TRUE(ds.Eof());
    ds.Last();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "eve");
    // From eve at index 4, three back is bob at index 1, whose qty is 2.
    EXPECT_EQ(ds.MoveBy(-3), -3);
    EXPECT_EQ(ds.FieldByName("qty").AsInteger(), 2);
    // From bob only one step back remains before Bof, so MoveBy reports -1.
    EXPECT_EQ(ds.MoveBy(-5), -1);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("name").AsString(), "ann");
    // From ann, four steps reach eve and the fifth hits Eof, so 4 is reported.
    EXPECT_EQ(ds.MoveBy(10), 4);
    EXPECT_TRUE(ds.Eof());
  }
}

TEST(DataSetTest, InsertAppendPostCancelAndDelete) {
  RowDataSet ds(sample());
  std::vector<std::string> events;
  ds.BeforePost = [&](DataSet&) { events.push_back("before post"); };
  ds.AfterPost = [&](DataSet&) { events.push_back("after post"); };
  ds.OnNewRecord = [&](DataSet& d) { d.FieldByName("qty").SetAsInteger(9); };
  ds.Open();
  ds.Append();
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(ds.FieldByName("qty").AsInteger(), 9);
  // Values set in OnNewRecord do not count as a modification.
  EXPECT_FALSE(ds.Modified());
  ds.FieldByName("name").SetAsString("zed-too-long-name");
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_EQ(events, (std::vector<std::string>{"before post", "after post"}));
  EXPECT_EQ(ds.rows.back().name, "zed-too-lo");
  // The name field has size 10, so the 17-character text is cut to 10 characters.
  EXPECT_EQ(ds.FieldByName("name").AsString(), "zed-too-lo");

  ds.First();
  ds.Edit();
  ds.FieldByName("qty").SetAsInteger(42);
  ds.Cancel();
  // Cancel restores the stored qty of ann, which is 1.
  EXPECT_EQ(ds.FieldByName("qty").AsInteger(), 1);
  ds.Edit();
  ds.FieldByName("qty").SetAsString("42");
  ds.Next();  // leaving a modified record posts it
  EXPECT_EQ(ds.rows[0].qty, 42);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "bob");
  ds.Delete();
  // After bob is deleted, the cursor stays at index 1, which now holds cy.
  EXPECT_EQ(ds.FieldByName("name").AsString(), "cy");
  EXPECT_EQ(walk(ds), "ann cy dee eve zed-too-lo ");
}

TEST(DataSetTest, PostErrorEventRetriesFailsOrAborts) {
  RowDataSet ds(sample());
  ds.Open();
  int calls = 0;
  ds.OnPostError = [&](DataSet& d, const std::exception& e) {
    EXPECT_STREQ(e.what(), "negative");
    d.FieldByName("qty").SetAsInteger(7);
    return ++calls == 1 ? DataAction::Retry : DataAction::Fail;
  };
  ds.Edit();
  ds.FieldByName("qty").SetAsInteger(-1);
  // The first attempt throws "negative". The handler stores 7 and asks for a retry, which then
  // posts.
  ds.Post();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ds.rows[0].qty, 7);
  ds.OnPostError = [](DataSet&, const std::exception&) { return DataAction::Abort; };
  ds.Edit();
  ds.FieldByName("qty").SetAsInteger(-1);
  EXPECT_THROW(ds.Post(), Abort);
  // An aborted post leaves the record in edit.
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  ds.OnPostError = nullptr;
  EXPECT_THROW(ds.Post(), DatabaseError);
}

TEST(DataSetTest, BookmarksReturnToTheirRecord) {
  RowDataSet ds(sample());
  ds.Open();
  // From ann, three steps forward reach dee at row index 3, which becomes the bookmark.
  ds.MoveBy(3);
  const Bookmark mark = ds.GetBookmark();
  ds.First();
  ds.GotoBookmark(mark);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "dee");
  EXPECT_EQ(ds.CompareBookmarks(mark, ds.GetBookmark()), 0);
  ds.Append();
  // A record being appended has no bookmark yet.
  EXPECT_TRUE(ds.GetBookmark().empty());
}

TEST(DataSetTest, CalculatedFieldsFollowTheRecordAndItsChanges) {
  RowDataSet ds(sample());
  auto& twice = ds.AddField(std::make_unique<IntegerField>("TWICE"));
  twice.SetKind(FieldKind::Calculated);
  ds.OnCalcFields = [](DataSet& d) { d.FieldByName("twice").SetAsInteger(d.FieldByName("qty").AsInteger() * 2); };
  ds.Open();
  ds.Last();
  // eve has qty 5, so TWICE is 10.
  EXPECT_EQ(twice.AsInteger(), 10);
  ds.Edit();
  ds.FieldByName("qty").SetAsInteger(21);
  EXPECT_EQ(twice.AsInteger(), 42);
  // "eve" does not start with T or Y, so AsBoolean is false and twice.SetAsBoolean runs.
  // IntegerField does not override it, so the base accessor throws.
  EXPECT_THROW(ds.FieldByName("name").AsBoolean() ? void() : twice.SetAsBoolean(true), DatabaseError);
  ds.Close();
  // The persistent calculated field remains after Close.
  EXPECT_EQ(ds.FieldCount(), 1);  // the calculated field stays, the default fields go
}

TEST(DataSetTest, DisabledControlsHearOneChangeAtTheEnd) {
  RowDataSet ds(sample());
  RecordingLink link;
  link.SetDataSet(&ds);
  ds.Open();
  EXPECT_EQ(link.heard, (std::vector<std::string>{"active"}));
  link.heard.clear();
  ds.DisableControls();
  ds.DisableControls();
  ds.Last();
  ds.Prior();
  // The controls were disabled twice, so the first enable only undoes one level and nothing is
  // sent.
  ds.EnableControls();
  EXPECT_TRUE(link.heard.empty());
  ds.EnableControls();
  EXPECT_EQ(link.heard, (std::vector<std::string>{"changed"}));
  link.heard.clear();
  ds.Edit();
  ds.FieldByName("qty").SetAsInteger(1);
  EXPECT_EQ(link.heard, (std::vector<std::string>{"editing", "record", "record"}));
  link.heard.clear();
  ds.Cancel();
  ds.Close();
  EXPECT_EQ(link.heard, (std::vector<std::string>{"editing", "changed", "active"}));
}

TEST(DataSetTest, EmptyDataSet) {
  RowDataSet ds({});
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof() && ds.Eof());
  ds.First();
  EXPECT_TRUE(ds.Eof());
  EXPECT_THROW(ds.Delete(), DatabaseError);
  ds.Edit();  // edit of nothing inserts
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  ds.FieldByName("name").SetAsString("new");
  ds.Post();
  EXPECT_EQ(walk(ds), "new ");
}

TEST(DataSetTest, DataSourceAndFieldLinkHearWhatAWindowNeeds) {
  RowDataSet ds(sample());
  DataSource source(&ds);
  std::vector<std::string> heard;
  source.OnStateChange = [&](DataSource& s) { heard.push_back("state " + std::to_string(static_cast<int>(s.State()))); };
  source.OnDataChange = [&](DataSource&, const Field* f) { heard.push_back(f ? "data " + f->FieldName() : "data"); };
  FieldDataLink qty;
  std::string shown;
  qty.OnDataChange = [&] { shown = qty.GetField() ? qty.GetField()->AsString() : "-"; };
  qty.OnUpdateData = [&] { qty.GetField()->SetAsInteger(42); };
  qty.SetFieldName("QTY");
  qty.SetDataSet(&ds);
  EXPECT_EQ(shown, "-");
  ds.Open();
  EXPECT_EQ(shown, "1");
  ds.Next();
  EXPECT_EQ(shown, "2");
  heard.clear();
  // Edit succeeds because QTY is found and modifiable.
  ASSERT_TRUE(qty.Edit());
  qty.Modified();
  ds.FieldByName("name").SetAsString("zed");  // another field: the qty control keeps its text
  EXPECT_EQ(shown, "2");
  // Post first asks the link for the control's value, because Modified was called, and the handler
  // stores 42.
  ds.Post();  // the control's value is asked for and written
  EXPECT_EQ(ds.rows[1].qty, 42);
  EXPECT_EQ(shown, "42");
  EXPECT_EQ(heard, (std::vector<std::string>{"state 2", "data", "data NAME", "data QTY", "state 1", "data"}));
  ds.FieldByName("qty").ReadOnly = true;
  // A ReadOnly field makes CanModify false, so Edit fails without changing the state.
  EXPECT_FALSE(qty.Edit());
  EXPECT_EQ(ds.State(), DataSetState::Browse);
  ds.Close();
  // Closing makes the link inactive, and the field lookup returns null.
  EXPECT_EQ(qty.GetField(), nullptr);
}

TEST(DataSetTest, ATallerWindowFillsAboveTheActiveRecordAndIsReadWithoutMoving) {
  RowDataSet ds(sample());
  ds.Open();
  ds.Last();
  RecordingLink grid;
  grid.SetDataSet(&ds);
  grid.SetBufferCount(3);
  EXPECT_EQ(grid.RecordCount(), 3);
  // With eve active at the bottom, the window is filled with the two rows above it, so the active
  // slot is 2.
  EXPECT_EQ(grid.ActiveRecord(), 2);
  std::string names;
  grid.VisitRecords([&](int) { names += ds.FieldByName("name").AsString() + " "; });
  EXPECT_EQ(names, "cy dee eve ");
  // Visiting the window's records leaves the current record unchanged.
  EXPECT_EQ(ds.FieldByName("name").AsString(), "eve");
}

}  // namespace
