#include "engine/dataset/qn_table.h"
#include "engine/storage/memo_post_log.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "engine/dataset/dataset_testing.h"
#include "engine/index/semaphore.h"
#include "engine/storage/hooks.h"
#include "engine/storage/text.h"
#include "tests/mdx_checker.h"

namespace {

using testing_support::childArgs;
using testing_support::childRole;

// Clients and their slips; the slips carry the tags the slip window searches on.
class TableTest : public dataset_testing::IndexedDatasetTest {
 protected:
  void SetUp() override {
    IndexedDatasetTest::SetUp();
    table("CLIENT", {{"NUMBER", 'C', 4}, {"NAME", 'C', 10}}, {{"B", "baker"}, {"A", "Adams"}, {"C", "cole"}});
    table("SLIP", {{"SL_CLIENT", 'C', 4}, {"SL_DATE", 'D', 8}, {"SL_NOTE", 'C', 8}},
          {{"B", "03/02/2024", "b2"}, {"A", "01/15/2024", "a1"}, {"B", "01/10/2024", "b1"},
           {"C", "12/31/2023", "c1"}, {"A", "02/20/2024", "a2"}});
    TagTable clients(*this, "CLIENT", {"NUMBER,F,F,NUMBER", "", "NAME,F,F,UPPER(NAME)", ""});
    TagTable slips(*this, "SLIP", {"SL_CDATE,F,F,SL_CLIENT+DTOS(SL_DATE)", "", "SL_NOTE,F,F,UPPER(SL_NOTE)", ""});
  }
  // Opens a table with its tag list once, which builds the index.
  struct TagTable {
    TagTable(TableTest& t, const std::string& name, std::vector<std::string> tags) : table("Scratch") {
      table.SetTable(t.dir.path().string(), name + ".dbf");
      table.IndexList = std::move(tags);
      table.Open();
    }
    qn::TQnTable table;
  };
  void open(qn::TQnTable& t, const std::string& name, const std::string& tag = "") {
    t.SetTable(dir.path().string(), name + ".dbf");
    t.SetIndexName(tag);
    t.Open();
  }
  static std::vector<std::string> walk(qn::TQnTable& t, const std::string& field) {
    std::vector<std::string> values;
    for (t.First(); !t.Eof(); t.Next()) values.push_back(t.FieldByName(field).AsString());
    return values;
  }
};

using Notes = std::vector<std::string>;

TEST_F(TableTest, FindKeyOnUpperAndDtosTags) {
  struct Case {
    std::string tag, key;
    bool found;
    std::string note;  // where it stands after
  };
  const Case cases[] = {
      {"SL_CDATE", "A   20240115", true, "a1"}, {"SL_CDATE", "A20240115", false, "c1"},
      {"SL_CDATE", "B   20240110", true, "b1"},
      {"SL_CDATE", "B   20240302", true, "b2"}, {"SL_CDATE", "B   2024", false, "c1"},
      {"SL_CDATE", "A   20240220", true, "a2"}, {"SL_NOTE", "B1", true, "b1"},
      {"SL_NOTE", "b1", false, "c1"},          {"SL_NOTE", "B", false, "c1"},
  };
  qn::TQnTable slips("TblSlip");
  open(slips, "SLIP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " " + c.key);
    slips.SetIndexName(c.tag);
    slips.Last();
    ASSERT_EQ(slips.FieldByName("SL_NOTE").AsString(), "c1");
    EXPECT_EQ(slips.FindKey(c.key), c.found);
    EXPECT_EQ(slips.FieldByName("SL_NOTE").AsString(), c.note) << "found: the match; else not moved";
  }
}

TEST_F(TableTest, FindNearestStopsOnTheFirstKeyAtOrAfter) {
  struct Case {
    std::string key;
    bool found;
    std::string note;  // where it stands after; "" at the end
  };
  const Case cases[] = {
      {"", true, "a1"},      {"A", true, "a1"},         {"A   20240201", true, "a2"},
      {"A   2025", true, "b1"}, {"B   20240110", true, "b1"}, {"BZ", true, "c1"},
      {"C   2024", false, ""}, {"D", false, ""},
  };
  qn::TQnTable slips("TblSlip");
  open(slips, "SLIP", "SL_CDATE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    slips.First();
    EXPECT_EQ(slips.FindNearest(c.key), c.found);
    EXPECT_EQ(slips.Eof(), !c.found);
    if (c.found) {
      EXPECT_EQ(slips.FieldByName("SL_NOTE").AsString(), c.note);
    }
  }
  slips.SetIndexName("");
  EXPECT_THROW(slips.FindNearest("A"), qn::EQuenError) << "no order to seek in";
}

TEST_F(TableTest, SetKeyAndGotoKeyBuildTheKeyFromFields) {
  qn::TQnTable clients("TblClient");
  open(clients, "CLIENT", "NAME");
  clients.SetKey();
  clients.FieldByName("NAME").SetAsString("cole");
  EXPECT_TRUE(clients.GotoKey());
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), "C");
  clients.SetKey();
  clients.FieldByName("NAME").SetAsString("nobody");
  EXPECT_FALSE(clients.GotoKey());
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), "C") << "not moved";
}

TEST_F(TableTest, RangesShowOnlyTheirKeys) {
  struct Case {
    std::string tag, start, end;
    Notes notes;
  };
  const Case cases[] = {
      {"SL_CDATE", "B", "B", {"b1", "b2"}},
      {"SL_CDATE", "A   20240201", "B   20240201", {"a2", "b1"}},
      {"SL_CDATE", "", "A", {"a1", "a2"}},
      {"SL_CDATE", "C", "", {"c1"}},
      {"SL_CDATE", "D", "Z", {}},
      {"SL_NOTE", "A2", "B2", {"a2", "b1", "b2"}},
  };
  qn::TQnTable slips("TblSlip");
  open(slips, "SLIP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " " + c.start + ".." + c.end);
    slips.SetIndexName(c.tag);
    slips.SetRange(c.start, c.end);
    EXPECT_EQ(walk(slips, "SL_NOTE"), c.notes);
    EXPECT_EQ(slips.RecordCount(), static_cast<int>(c.notes.size())) << "the visible records";
    slips.Last();
    EXPECT_EQ(slips.IsEmpty() ? "" : slips.FieldByName("SL_NOTE").AsString(), c.notes.empty() ? "" : c.notes.back());
  }
  slips.CancelRange();
  EXPECT_EQ(walk(slips, "SL_NOTE").size(), 5u);
  EXPECT_EQ(slips.RecordCount(), 5);
  slips.SetIndexName("");
  EXPECT_THROW(slips.SetRange("A", "B"), qn::EQuenError) << "a range needs an order";
  qn::TQnTable clients("TblClient");
  open(clients, "CLIENT", "NUMBER");
  EXPECT_THROW(slips.SetMasterSource(&clients, "NUMBER"), qn::EQuenError);
}

// A range in the middle of a larger tag, under a filter that hides some of it: the walks
// both ways, a walk in one read run and the count see exactly its visible records.
TEST_F(TableTest, RangesInsideALargerTagUnderAFilter) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 400; ++i)
    rows.push_back({std::string(1, static_cast<char>('A' + i % 20)), "01/01/2024", "n" + std::to_string(i)});
  table("MANY", {{"SL_CLIENT", 'C', 4}, {"SL_DATE", 'D', 8}, {"SL_NOTE", 'C', 8}}, rows);
  TagTable tags(*this, "MANY", {"SL_CLIENT,F,F,SL_CLIENT", ""});
  tags.table.Close();
  qn::TQnTable many("TblMany");
  open(many, "MANY", "SL_CLIENT");
  struct Case {
    std::string start, end;
    bool evenOnly;
    int count;
  };
  // Client K holds records 10, 30, ... (all even), L 11, 31, ... (all odd).
  const Case cases[] = {{"K", "K", false, 20}, {"K", "M", false, 60}, {"K", "M", true, 40},
                        {"T", "Z", false, 20}, {"", "B", true, 20},   {"KA", "KZ", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + ".." + c.end + (c.evenOnly ? " even" : ""));
    many.SetFilterCallback(c.evenOnly ? qn::TQnTable::FilterCallback([](qn::TQnTable& t) {
      const std::string note = qn::AllTrim(t.GetCField("SL_NOTE"));
      return note.size() > 1 && std::stoi(note.substr(1)) % 2 == 0;
    })
                                      : nullptr);
    many.SetRange(c.start, c.end);
    std::vector<std::string> forward, backward;
    for (many.First(); !many.Eof(); many.Next()) forward.push_back(many.FieldByName("SL_NOTE").AsString());
    for (many.Last(); !many.Bof(); many.Prior()) backward.insert(backward.begin(), many.FieldByName("SL_NOTE").AsString());
    std::vector<std::string> held;
    {
      const auto run = many.HoldReads();
      ASSERT_TRUE(run);
      for (many.First(); !many.Eof(); many.Next()) held.push_back(many.FieldByName("SL_NOTE").AsString());
    }
    EXPECT_EQ(static_cast<int>(forward.size()), c.count);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(held, forward) << "a walk in one read run";
    EXPECT_EQ(many.RecordCount(), c.count);
    for (const std::string& note : forward) {
      const int n = std::stoi(note.substr(1));
      const std::string client(1, static_cast<char>('A' + n % 20));
      EXPECT_TRUE(client >= c.start.substr(0, 1) && client <= c.end) << note;
    }
  }
}

// SetKey, KeyOf and GotoKey take no record lock: another component edits the record found,
// and a key search works while someone else edits the record under the cursor.
TEST_F(TableTest, KeySearchesTakeNoLock) {
  qn::TQnTable clients("TblClient"), editor("TblClient");
  open(clients, "CLIENT", "NAME");
  open(editor, "CLIENT", "NUMBER");
  ASSERT_TRUE(editor.FindKey("C"));
  editor.Edit();  // the record of "cole", held
  clients.SetKey();
  clients.FieldByName("NAME").SetAsString("cole");
  EXPECT_TRUE(clients.GotoKey());
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), "C");
  EXPECT_EQ(clients.KeyOf({{"NAME", "Baker"}}), "BAKER     ");
  EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), "C") << "KeyOf does not move";
  editor.Cancel();
  clients.SetKey();
  clients.FieldByName("NAME").SetAsString("adams");
  EXPECT_TRUE(clients.GotoKey());
  ASSERT_TRUE(editor.FindKey("A"));
  EXPECT_NO_THROW(editor.Edit()) << "the search left no lock";
  editor.Cancel();
}

// KeyOf builds expression keys from field values, as ranges and FindKey take them.
TEST_F(TableTest, KeyOfBuildsTheTagsKeyFromFieldValues) {
  qn::TQnTable slips("TblSlip");
  open(slips, "SLIP", "SL_CDATE");
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string key;
  };
  const Case cases[] = {
      {{{"SL_CLIENT", "A"}, {"SL_DATE", "01/15/2024"}}, "A   20240115"},
      {{{"SL_CLIENT", "B"}}, "B           "},
      {{{"SL_DATE", "03/02/2024"}, {"SL_CLIENT", "B"}}, "B   20240302"},
  };
  for (const Case& c : cases) EXPECT_EQ(slips.KeyOf(c.fields), c.key);
  const std::string a = slips.KeyOf({{"SL_CLIENT", "A"}});
  slips.SetRange(a.substr(0, 4), a.substr(0, 4));
  EXPECT_EQ(walk(slips, "SL_NOTE"), (Notes{"a1", "a2"}));
  EXPECT_TRUE(slips.FindKey(slips.KeyOf({{"SL_CLIENT", "A"}, {"SL_DATE", "02/20/2024"}})));
  EXPECT_EQ(slips.FieldByName("SL_NOTE").AsString(), "a2");
  EXPECT_THROW(slips.KeyOf({{"NOFIELD", "x"}}), std::exception);
  EXPECT_EQ(slips.State(), data::DataSetState::Browse);
}

// Locate searches the fields asked for, with their options, whatever the order.
TEST_F(TableTest, LocateSearchesFieldsWhateverTheOrder) {
  struct Case {
    std::string order, fields;
    std::vector<std::string> values;
    data::LocateOptions options;
    std::string number;  // "" when not found
  };
  const Case cases[] = {
      {"NAME", "NUMBER", {"b"}, data::loCaseInsensitive, "B"},
      {"NAME", "NAME", {"CO"}, data::loCaseInsensitive | data::loPartialKey, "C"},
      {"NAME", "NAME", {"CO"}, data::loPartialKey, ""},
      {"NUMBER", "NAME", {"Adams"}, {}, "A"},
      {"NUMBER", "NAME", {"adams"}, {}, ""},
      {"NUMBER", "NAME;NUMBER", {"baker", "B"}, {}, "B"},
      {"", "NAME", {"cole"}, {}, "C"},
  };
  qn::TQnTable clients("TblClient");
  open(clients, "CLIENT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order + " " + c.fields + " " + c.values[0]);
    clients.SetIndexName(c.order);
    EXPECT_EQ(clients.Locate(c.fields, c.values, c.options), !c.number.empty());
    if (!c.number.empty()) {
      EXPECT_EQ(clients.FieldByName("NUMBER").AsString(), c.number);
    }
  }
}

// Every path that turns a number into a search key finds the records holding that number and
// no other: a number such as 100000 must not be keyed as "1e+05", which reads as 1.
class NumberKeyTest : public TableTest {
 protected:
  struct Column {
    char type;
    std::uint8_t width, decimals;
  };
  // The values a column can hold: whole numbers only without decimals, and within the 32-bit
  // slot an integer column is read into.
  static bool holds(const Column& c, double v) {
    if (c.decimals == 0 && (v != std::trunc(v) || std::fabs(v) > 2147483647.0)) return false;
    const int whole = c.decimals > 0 ? c.width - c.decimals - 1 : c.width;
    return std::fabs(v) < std::pow(10.0, v < 0 ? whole - 1 : whole);
  }
  static double parsed(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  }
};

TEST_F(NumberKeyTest, EverySearchPathFindsExactlyTheRecordsOfItsNumber) {
  const std::vector<std::string> values = {"0",       "1",        "9",          "10",         "99999",
                                           "100000",  "100001",   "110000",     "200000",     "1000000",
                                           "1100000", "99999999", "2147483647", "9999999999", "999999999.99",
                                           "-100000", "0.5",      "1234.50",    "100000.00"};
  const Column columns[] = {{'N', 10, 0}, {'N', 12, 2}, {'F', 20, 4}, {'F', 20, 0}};
  for (const Column& column : columns) {
    SCOPED_TRACE(std::string(1, column.type) + std::to_string(column.width) + "," + std::to_string(column.decimals));
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> held;
    std::vector<double> taken;
    for (const std::string& text : values)
      if (holds(column, parsed(text)) && std::count(taken.begin(), taken.end(), parsed(text)) == 0) {
        taken.push_back(parsed(text));
        held.push_back(text);
        // Each value twice, so a range must visit both and nothing between.
        for (const char* copy : {"a", "b"}) rows.push_back({text, copy + std::to_string(held.size())});
      }
    const std::string name = "NUMS" + std::to_string(&column - columns);
    table(name, {{"V", column.type, column.width, column.decimals}, {"ROW", 'C', 4}}, rows);
    TagTable tags(*this, name, {"V,F,F,V", "", "S,F,F,STR(V,24,4)", "", "VS,F,F,VAL(STR(V,24,4))", ""});
    tags.table.Close();
    qn::TQnTable nums("TblNums");
    open(nums, name, "V");
    for (std::size_t i = 0; i < held.size(); ++i) {
      const std::string& text = held[i];
      const double v = parsed(text);
      const std::string row = std::to_string(i + 1);
      SCOPED_TRACE(text);
      // Stands on a record of another value first, so a search that does not move fails.
      auto elsewhere = [&] {
        nums.First();
        if (nums.FieldByName("V").AsFloat() == v) nums.Last();
      };
      auto standsOnIt = [&](const char* path) {
        EXPECT_EQ(nums.FieldByName("V").AsFloat(), v) << path;
        EXPECT_EQ(nums.FieldByName("ROW").AsString().substr(1), row) << path;
      };
      auto setKeyPath = [&](const char* path, const std::function<void(data::Field&)>& set) {
        elsewhere();
        nums.SetKey();
        set(nums.FieldByName("V"));
        EXPECT_TRUE(nums.GotoKey()) << path;
        standsOnIt(path);
      };
      for (const char* tag : {"V", "S", "VS"}) {
        SCOPED_TRACE(tag);
        nums.SetIndexName(tag);
        setKeyPath("SetAsString", [&](data::Field& f) { f.SetAsString(text); });
        setKeyPath("SetAsFloat", [&](data::Field& f) { f.SetAsFloat(v); });
        if (std::fabs(v) <= 2147483647.0 && v == std::trunc(v))
          setKeyPath("SetAsInteger", [&](data::Field& f) { f.SetAsInteger(static_cast<std::int32_t>(v)); });
        const std::string key = nums.KeyOf({{"V", text}});
        elsewhere();
        EXPECT_TRUE(nums.FindKey(key)) << "FindKey(KeyOf) " << key;
        standsOnIt("FindKey(KeyOf)");
        elsewhere();
        EXPECT_TRUE(nums.FindNearest(key)) << key;
        standsOnIt("FindNearest");
        nums.SetRange(key, key);
        const std::vector<std::string> inRange = walk(nums, "ROW");
        EXPECT_EQ(inRange, (std::vector<std::string>{"a" + row, "b" + row})) << "range of " << key;
        nums.CancelRange();
      }
      nums.SetIndexName("V");
      elsewhere();
      EXPECT_TRUE(nums.FindKey(text));
      standsOnIt("FindKey(text)");
      elsewhere();
      EXPECT_TRUE(nums.Locate("V", {text}, {}));
      standsOnIt("Locate");
    }
  }
}

// Writes straight through the engine (ReplaceRecord, AppendRecord) of a table with a memo
// and tags, one with a FOR condition.
class DirectWriteTest : public TableTest {
 protected:
  using Kind = qn::TypedValue::Kind;
  using Values = std::vector<qn::TypedValue>;
  void SetUp() override {
    TableTest::SetUp();
    table("WORK", {{"NAME", 'C', 6}, {"WHEN", 'D', 8}, {"AMOUNT", 'N', 9, 2}, {"UNITS", 'N', 5}, {"DONE", 'L', 1}, {"NOTE", 'M', 10}},
          {{"adams", "01/15/2024", "10.5", "1", "F"}, {"baker", "02/20/2024", "7.25", "2", "T"}, {"cole", "03/01/2024", "1", "3", "F"}});
    TagTable tags(*this, "WORK", {"NAME,F,F,UPPER(NAME)+DTOS(WHEN)", "", "DONE,F,F,STR(UNITS,5)", "DONE", "AMOUNT,F,F,AMOUNT", ""});
  }
  static qn::TypedValue text(const std::string& field, const std::string& value) { return {field, Kind::Text, value, 0}; }
  static qn::TypedValue number(const std::string& field, double value) { return {field, Kind::Number, {}, value}; }
  // Writes the values as a form does: through the dataset's fields, then a post.
  static void post(qn::TQnTable& t, const Values& values) {
    for (const qn::TypedValue& value : values) {
      data::Field& field = t.FieldByName(value.field);
      switch (value.kind) {
        case Kind::Null: field.Clear(); break;
        case Kind::Text: field.SetAsString(value.text); break;
        case Kind::Number: field.SetAsFloat(value.number); break;
        case Kind::Boolean: field.SetAsBoolean(value.number != 0); break;
        case Kind::Date: field.SetAsDateTime(value.number); break;
      }
    }
    t.Post();
  }
  // The slots of a memo file's post log hold when each post was made, under a hash: they differ
  // from run to run, and only their mark and epoch are compared.
  static std::string withoutPostSlots(std::string file) {
    if (file.size() < 36 || file.compare(24, 4, "QnPl") != 0) return file;
    const auto word = [&](std::size_t at, int bytes) {
      std::size_t v = 0;
      for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
      return v;
    };
    const std::size_t block = 512, slot = word(32, 2) * block;
    const std::size_t slots = std::size_t{qn::MemoPostLog::kLanes} * qn::MemoPostLog::kSlotsPerLane;
    for (std::size_t at = (word(28, 4) + 1) * block, n = 0; n < slots && at + slot <= file.size(); ++n, at += slot)
      if (file.compare(at, 4, "QnPs") == 0) std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at + 8), slot - 8, '\0');
    return file;
  }
  std::string bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The same changes posted through the dataset and written straight leave the table, its memo
// file and its index the same byte for byte: alone, inside a write run, and held on an
// exclusive table until the end, whose header waits for it.
TEST_F(DirectWriteTest, WritesTheBytesAPostWrites) {
  const double day = data::EncodeDate(2024, 4, 30);
  struct Change {
    std::int32_t record;  // 0: an append
    Values values;
  };
  const std::vector<Change> changes = {
      {2, {text("NAME", "Carter-Smith"), {"WHEN", Kind::Date, {}, day}, number("AMOUNT", 12.345), number("UNITS", 2.5),
           {"DONE", Kind::Boolean, {}, 0}, text("NOTE", "a first note")}},
      {2, {text("NOTE", "a second note, longer than the first one")}},
      {1, {text("NAME", std::string("ab\0cd", 5)), {"WHEN", Kind::Null, {}, 0}, {"DONE", Kind::Boolean, {}, 1}}},
      {2, {{"NOTE", Kind::Null, {}, 0}, number("AMOUNT", -0.004)}},
      {0, {text("NAME", "dunn"), {"WHEN", Kind::Date, {}, day + 1}, number("AMOUNT", 99.99), number("UNITS", 7),
           {"DONE", Kind::Boolean, {}, 1}, text("NOTE", "new")}},
      {0, {text("NAME", "eve")}},
  };
  const std::filesystem::path posted = dir.path() / "posted", direct = dir.path() / "direct";
  enum class Mode { Alone, InRun, Held };
  for (const Mode mode : {Mode::Alone, Mode::InRun, Mode::Held}) {
    SCOPED_TRACE(mode == Mode::Alone ? "alone" : mode == Mode::InRun ? "in a write run" : "held");
    for (const auto& folder : {posted, direct}) {
      std::filesystem::remove_all(folder);
      std::filesystem::create_directory(folder);
      for (const auto& file : std::filesystem::directory_iterator(dir.path()))
        if (file.path().stem() == "WORK") std::filesystem::copy(file.path(), folder / file.path().filename());
    }
    {
      qn::TQnTable byPost("TblPosted"), straight("TblDirect");
      byPost.SetTable(posted.string(), "WORK.dbf");
      straight.SetTable(direct.string(), "WORK.dbf");
      byPost.SetExclusive(mode == Mode::Held);
      straight.SetExclusive(mode == Mode::Held);
      byPost.Open();
      straight.Open();
      std::optional<qn::WriteRun> run;
      if (mode == Mode::InRun) run.emplace();
      std::optional<qn::TQnTable::HeldWrites> held;
      if (mode == Mode::Held) held.emplace(straight);
      const std::string header = bytes(direct / "WORK.dbf").substr(0, 8);
      for (const Change& change : changes) {
        if (change.record == 0) {
          byPost.Append();
          const std::int32_t appended = straight.AppendRecord(change.values);
          EXPECT_EQ(appended, straight.RecordCount());
        } else {
          byPost.SetRecNo(change.record);
          byPost.Edit();
          EXPECT_EQ(straight.ReplaceRecord(change.record, change.values), qn::TQnTable::Write::Written);
        }
        post(byPost, change.values);
      }
      run.reset();
      if (held) {
        EXPECT_EQ(bytes(direct / "WORK.dbf").substr(0, 8), header) << "the header waits for Finish";
        held->Finish();
        EXPECT_NE(bytes(direct / "WORK.dbf").substr(0, 8), header);
        held.reset();
      }
      EXPECT_EQ(qn::ErrorCode, 0) << qn::ErrorDetail;
      // The dataset shows the record written once positioned.
      straight.SetRecNo(2);
      EXPECT_EQ(straight.FieldByName("NAME").AsString(), "Carter");
      EXPECT_EQ(straight.FieldByName("AMOUNT").AsFloat(), 0);
      EXPECT_TRUE(straight.FieldByName("NOTE").IsNull());
    }
    for (const auto& file : std::filesystem::directory_iterator(posted)) {
      SCOPED_TRACE(file.path().filename().string());
      EXPECT_EQ(withoutPostSlots(bytes(direct / file.path().filename())), withoutPostSlots(bytes(file.path())));
    }
  }
}

// A write that cannot be done leaves the table as it was: a value its field cannot hold, a
// record that is gone, one another user holds.
TEST_F(DirectWriteTest, WritesNothingItCannotWriteWhole) {
  qn::TQnTable straight("TblDirect"), other("TblOther");
  open(straight, "WORK");
  open(other, "WORK");
  other.SetRecNo(3);
  other.Delete();
  const std::string before = bytes(dir.path() / "WORK.dbf");
  struct Case {
    const char* what;
    Values values;
  };
  const Case refused[] = {
      {"too large", {text("NOTE", "kept?"), number("AMOUNT", 1e9)}},
      {"a fraction too many", {text("NOTE", "kept?"), number("UNITS", 99999.5)}},
      {"text for a number", {text("UNITS", "7")}},
      {"a number for a date", {number("WHEN", 45000)}},
      {"no such field", {text("NOPE", "x")}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(straight.ReplaceRecord(1, c.values), qn::EQuenError);
    EXPECT_THROW(straight.AppendRecord(c.values), qn::EQuenError);
  }
  EXPECT_EQ(straight.ReplaceRecord(3, {text("NAME", "x")}), qn::TQnTable::Write::Gone) << "deleted";
  EXPECT_EQ(straight.ReplaceRecord(4, {text("NAME", "x")}), qn::TQnTable::Write::Gone) << "past the end";
  other.SetRecNo(2);
  other.Edit();
  EXPECT_EQ(straight.ReplaceRecord(2, {text("NAME", "x")}), qn::TQnTable::Write::Locked);
  other.Cancel();
  EXPECT_EQ(bytes(dir.path() / "WORK.dbf"), before);
  EXPECT_EQ(straight.ReplaceRecord(2, {text("NAME", "x")}), qn::TQnTable::Write::Written) << "free again";
  EXPECT_THROW(qn::TQnTable::HeldWrites{straight}, qn::EQuenError) << "a shared table writes through";
}

// Inside a write run the appends keep the append lock and leave the header to the run's end,
// yet each record is whole on disk at once: another user (a kill's next user too) counts it
// from the file's size and finds it by its key.
TEST_F(DirectWriteTest, AWriteRunFinishesTheTableOnce) {
  qn::TQnTable straight("TblDirect"), other("TblOther");
  open(straight, "WORK");
  open(other, "WORK", "NAME");
  const auto headerCount = [&] {
    const std::string header = bytes(dir.path() / "WORK.dbf");
    return static_cast<int>(static_cast<unsigned char>(header[4]) | static_cast<unsigned char>(header[5]) << 8);
  };
  {
    qn::WriteRun run;
    for (const char* name : {"fox", "gray"}) {
      SCOPED_TRACE(name);
      ASSERT_NE(straight.AppendRecord({text("NAME", name), {"WHEN", Kind::Date, {}, data::EncodeDate(2024, 5, 1)}}), 0);
      EXPECT_EQ(headerCount(), 3) << "the header waits for the run's end";
      qn::Select(other.AreaNumber());
      EXPECT_FALSE(qn::ALock()) << "the run keeps the append lock";
      EXPECT_TRUE(other.FindKey(qn::Upper(name) + std::string(6 - std::string(name).size(), ' ') + "20240501"));
    }
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(headerCount(), 5);
    qn::Select(other.AreaNumber());
    EXPECT_TRUE(qn::ALock());
    qn::Unlock();
  }
  EXPECT_EQ(other.RecordCount(), 5);
}

// The posts of a write run keep the index's bracket from one to the next, yet another area
// (to the lock layer another process) reads each post's record and keys between them, and
// the walk after the run sees every key once.
TEST_F(TableTest, AnotherAreaReadsEachPostOfAWriteRun) {
  qn::TQnTable writer("TblClient"), reader("TblClient");
  open(writer, "CLIENT", "NUMBER");
  open(reader, "CLIENT", "NUMBER");
  // A reader left waiting for the kept bracket would fail at once.
  const auto savedWait = std::exchange(qn::RegionLockWait, std::chrono::milliseconds(50));
  {
    const qn::WriteRun run;
    for (const auto& [from, to, name] : {std::tuple{"A", "F", "Fox"}, {"B", "D", "Dunn"}, {"F", "E", "Eve"}}) {
      SCOPED_TRACE(from);
      ASSERT_TRUE(writer.FindKey(from));
      writer.Edit();
      writer.FieldByName("NUMBER").SetAsString(to);
      writer.FieldByName("NAME").SetAsString(name);
      writer.Post();
      EXPECT_FALSE(reader.FindKey(from));
      ASSERT_TRUE(reader.FindKey(to)) << qn::ErrorDetail;
      EXPECT_EQ(reader.FieldByName("NAME").AsString(), name);
    }
  }
  EXPECT_EQ(walk(reader, "NUMBER"), (Notes{"C", "D", "E"}));
  EXPECT_EQ(walk(writer, "NAME"), (Notes{"cole", "Dunn", "Eve"}));
  qn::RegionLockWait = savedWait;
}

// Inside a write run the index's update stays open from post to post, its changed nodes in
// memory: what a kill leaves between two posts (the files as they are, without the writer)
// carries the update's mark, and the next user rebuilds the index and finds every key. After
// the run the index is whole on disk.
TEST_F(TableTest, AKillBetweenThePostsOfAWriteRunLeavesAnIndexTheNextUserRebuilds) {
  const std::vector<std::string> tags = {"NUMBER,F,F,NUMBER", "", "NAME,F,F,UPPER(NAME)", ""};
  const auto copyTo = [&](const std::string& folder) {
    std::filesystem::create_directory(dir.path() / folder);
    for (const auto& file : std::filesystem::directory_iterator(dir.path()))
      if (file.path().stem() == "CLIENT") std::filesystem::copy(file.path(), dir.path() / folder / file.path().filename());
  };
  const auto numbersIn = [&](const std::string& folder) {
    qn::TQnTable next("TblNext");
    next.IndexList = tags;
    next.SetTable((dir.path() / folder).string(), "CLIENT.dbf");
    next.SetIndexName("NUMBER");
    next.Open();
    return walk(next, "NAME");
  };
  {
    qn::TQnTable writer("TblClient");
    open(writer, "CLIENT");
    const qn::WriteRun run;
    for (const auto& [record, number] : {std::pair{2, "Z"}, {1, "0"}}) {
      writer.SetRecNo(record);
      writer.Edit();
      writer.FieldByName("NUMBER").SetAsString(number);
      writer.Post();
    }
    copyTo("killed");
  }
  copyTo("finished");
  EXPECT_EQ(numbersIn("killed"), (Notes{"baker", "cole", "Adams"}));
  ASSERT_EQ(status.warnings.size(), 1u);
  EXPECT_NE(status.warnings[0].find("unfinished"), std::string::npos) << status.warnings[0];
  EXPECT_EQ(numbersIn("finished"), (Notes{"baker", "cole", "Adams"}));
  EXPECT_EQ(status.warnings.size(), 1u) << "the run's end left the index whole";
}

// A post refused after the edit took its lock keeps the lock: nobody else edits the record
// until the post succeeds.
TEST_F(TableTest, AFailedPostKeepsTheRecordLock) {
  qn::TQnTable writer("TblClient"), other("TblClient"), indexHolder("TblClient");
  open(writer, "CLIENT", "NUMBER");
  open(other, "CLIENT", "NUMBER");
  open(indexHolder, "CLIENT", "NUMBER");
  const auto savedWait = std::exchange(qn::RegionLockWait, std::chrono::milliseconds(50));
  ASSERT_TRUE(writer.FindKey("B"));
  writer.Edit();
  writer.FieldByName("NAME").SetAsString("Brown");
  qn::Select(indexHolder.AreaNumber());
  qn::IndexHooks.LockSemaphore(true);  // the index write lock is taken elsewhere
  EXPECT_THROW(writer.Post(), qn::EQuenError);
  EXPECT_EQ(writer.State(), data::DataSetState::Edit);
  qn::Select(indexHolder.AreaNumber());
  qn::IndexHooks.LockSemaphore(false);
  ASSERT_TRUE(other.FindKey("B"));
  EXPECT_THROW(other.Edit(), qn::EQuenError) << "the edit's lock is still held";
  EXPECT_NO_THROW(writer.Post());
  ASSERT_TRUE(other.FindKey("B"));
  EXPECT_NO_THROW(other.Edit()) << "a successful post let go";
  EXPECT_EQ(other.FieldByName("NAME").AsString(), "Brown");
  other.Cancel();
  qn::RegionLockWait = savedWait;
}

// A component may edit a record another holds for it, under that lock, which outlasts the
// edit; records the holder does not hold, and other components, stay out as ever.
TEST_F(TableTest, AnEditSharesTheHoldersLockAndLeavesItHeld) {
  qn::TQnTable holder("TblClient"), editor("TblClient"), other("TblClient");
  open(holder, "CLIENT", "NUMBER");
  open(editor, "CLIENT", "NAME");
  open(other, "CLIENT", "NUMBER");
  ASSERT_TRUE(holder.FindKey("B"));
  holder.Edit();
  ASSERT_TRUE(editor.FindKey("BAKER     "));
  EXPECT_THROW(editor.Edit(), qn::EQuenError) << "no sharing unless asked";
  editor.LockHolder = &holder;
  editor.Edit();
  editor.FieldByName("NAME").SetAsString("Brown");
  editor.Post();
  ASSERT_TRUE(other.FindKey("B"));
  EXPECT_EQ(other.FieldByName("NAME").AsString(), "Brown");
  EXPECT_THROW(other.Edit(), qn::EQuenError) << "the holder's lock outlasts a post";
  editor.Edit();
  editor.Cancel();
  EXPECT_THROW(other.Edit(), qn::EQuenError) << "and a cancel";
  EXPECT_THROW(editor.Delete(), qn::EQuenError) << "a held record is not deleted under its holder";
  ASSERT_TRUE(editor.FindKey("COLE      "));
  EXPECT_NO_THROW(editor.Edit()) << "records the holder does not hold lock as ever";
  ASSERT_TRUE(other.FindKey("C"));
  EXPECT_THROW(other.Edit(), qn::EQuenError);
  editor.Cancel();
  holder.Cancel();
  ASSERT_TRUE(other.FindKey("B"));
  EXPECT_NO_THROW(other.Edit()) << "the holder let go";
  other.Cancel();
  ASSERT_TRUE(editor.FindKey("BROWN     "));
  other.Edit();
  EXPECT_THROW(editor.Edit(), qn::EQuenError) << "only the holder's lock is shared";
  other.Cancel();
}

// The production-index flag of a table file nobody has open here.
TEST_F(TableTest, ClearProductionIndexFlagOnAClosedFile) {
  const auto byte28 = [&](const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    in.seekg(28);
    return in.get();
  };
  ASSERT_EQ(byte28("CLIENT.dbf"), 1) << "the index was built at set-up";
  qn::ClearProductionIndexFlag(dir.file("CLIENT.dbf"));
  EXPECT_EQ(byte28("CLIENT.dbf"), 0);
  std::ofstream(dir.file("NOTES.txt")) << std::string(40, 'x');
  struct Case {
    std::string file;
  };
  for (const Case& c : {Case{"MISSING.dbf"}, Case{"NOTES.txt"}}) {
    SCOPED_TRACE(c.file);
    EXPECT_THROW(qn::ClearProductionIndexFlag(dir.file(c.file)), qn::EQuenError);
  }
  EXPECT_EQ(byte28("NOTES.txt"), 'x') << "no other file is touched";
}

TEST_F(TableTest, DetailFollowsTheMaster) {
  qn::TQnTable clients("TblClient"), slips("TblSlip");
  open(clients, "CLIENT", "NUMBER");
  open(slips, "SLIP", "SL_CDATE");
  slips.SetMasterSource(&clients, "NUMBER");
  const std::pair<std::string, Notes> expected[] = {{"A", {"a1", "a2"}}, {"B", {"b1", "b2"}}, {"C", {"c1"}}};
  clients.First();
  for (const auto& [client, notes] : expected) {
    SCOPED_TRACE(client);
    ASSERT_EQ(clients.FieldByName("NUMBER").AsString(), client);
    EXPECT_EQ(walk(slips, "SL_NOTE"), notes);
    clients.Next();
  }
  ASSERT_TRUE(clients.FindKey("B   "));
  slips.First();
  EXPECT_EQ(slips.FieldByName("SL_NOTE").AsString(), "b1");
  slips.SetMasterSource(nullptr, "");
  EXPECT_EQ(walk(slips, "SL_NOTE").size(), 5u);
}

TEST_F(TableTest, FiltersByExpressionAndCallback) {
  qn::TQnTable slips("TblSlip");
  open(slips, "SLIP", "SL_NOTE");
  slips.SetFilter("SL_DATE >= CTOD('02/01/2024')");
  EXPECT_EQ(walk(slips, "SL_NOTE"), (Notes{"a2", "b2"}));
  slips.SetFilter("");
  slips.SetFilterCallback([](qn::TQnTable& t) { return qn::RTrim(t.GetCField("SL_CLIENT")) != "B"; });
  EXPECT_EQ(walk(slips, "SL_NOTE"), (Notes{"a1", "a2", "c1"}));
  slips.SetRange("A2", "");
  EXPECT_EQ(walk(slips, "SL_NOTE"), (Notes{"a2", "c1"})) << "range and filter together";
  EXPECT_THROW(slips.SetFilter("SL_NOTE"), qn::EQuenError) << "not a condition";
}

TEST_F(TableTest, EditAppendDeleteReachTheFileAtOnce) {
  qn::TQnTable clients("TblClient"), reader("TblClient");
  open(clients, "CLIENT", "NUMBER");
  open(reader, "CLIENT", "NUMBER");
  ASSERT_TRUE(clients.FindKey("B"));
  clients.Edit();
  clients.FieldByName("NAME").SetAsString("Brown");
  ASSERT_TRUE(reader.FindKey("B"));
  EXPECT_THROW(reader.Edit(), qn::EQuenError) << "the record is locked from Edit on";
  clients.Post();
  ASSERT_TRUE(reader.FindKey("B"));
  EXPECT_NO_THROW(reader.Edit());
  EXPECT_EQ(reader.FieldByName("NAME").AsString(), "Brown");
  EXPECT_THROW(clients.Edit(), qn::EQuenError);
  reader.Cancel();
  EXPECT_NO_THROW(clients.Edit()) << "Cancel let go of the lock";
  clients.Cancel();

  clients.Append();
  clients.FieldByName("NUMBER").SetAsString("D");
  clients.FieldByName("NAME").SetAsString("Dale");
  clients.Post();
  EXPECT_TRUE(reader.FindKey("D"));
  EXPECT_EQ(reader.RecordCount(), 4);
  reader.Delete();
  qn::TQnTable fresh("TblClient");
  fresh.HideDeletedRecs = true;
  open(fresh, "CLIENT", "NUMBER");
  EXPECT_EQ(walk(fresh, "NUMBER"), (Notes{"A", "B", "C"}));
  // The header count is on disk too.
  std::ifstream file(dir.file("CLIENT.dbf"), std::ios::binary);
  file.seekg(4);
  EXPECT_EQ(file.get(), 4);
}

TEST_F(TableTest, ExclusiveOpenFailsWhileAnotherComponentHasTheTable) {
  qn::TQnTable shared("TblClient"), exclusive("TblClient");
  open(shared, "CLIENT");
  exclusive.SetExclusive(true);
  EXPECT_THROW(open(exclusive, "CLIENT"), qn::EQuenError);
  EXPECT_FALSE(exclusive.Active());
  shared.Close();
  EXPECT_NO_THROW(exclusive.Open());
  EXPECT_THROW(open(shared, "CLIENT"), qn::EQuenError) << "and nobody joins an exclusive open";
}

TEST_F(TableTest, AddIndexOnAClosedTable) {
  qn::TQnTable clients("TblClient");
  clients.SetTable(dir.path().string(), "CLIENT.dbf");
  clients.AddIndex("NAMEDESC", "UPPER(NAME)");
  clients.SetIndexName("NAMEDESC");
  clients.Open();
  EXPECT_EQ(walk(clients, "NUMBER"), (Notes{"A", "B", "C"}));
  EXPECT_THROW(clients.AddIndex("X", "NAME"), qn::EQuenError) << "not while open";
}

// Pack leaves no deleted record, every tag equal to the records, and every memo intact.
TEST_F(TableTest, PackRebuildsEveryTagAndKeepsTheMemos) {
  qn::TQnTable notes("TblNotes");
  notes.SetTable(dir.path().string(), "NOTES.dbf");
  notes.DbfFields = {"name,C,8,0", "notes,M,10,0"};
  notes.IndexList = {"NAME,F,F,UPPER(NAME)", ""};
  notes.Open();
  const auto memo = [&](data::BlobStreamMode mode, const std::string& text = "") {
    auto stream = notes.CreateBlobStream(notes.FieldByName("NOTES"), mode);
    if (mode == data::BlobStreamMode::Write) return stream->Write(text.data(), text.size()), text;
    std::string read(200, '\0');
    read.resize(stream->Read(read.data(), read.size()));
    return read;
  };
  for (int i = 0; i < 12; ++i) {
    notes.Append();
    notes.FieldByName("NAME").SetAsString("n" + std::to_string(i));
    memo(data::BlobStreamMode::Write, "memo of n" + std::to_string(i));
    notes.Post();
  }
  notes.SetIndexName("");
  for (notes.First(); !notes.Eof();) {
    if (std::stoi(notes.FieldByName("NAME").AsString().substr(1)) % 3 == 0)
      notes.Delete();
    notes.Next();
  }
  EXPECT_THROW(notes.Pack(), qn::EQuenError) << "pack needs the table exclusively";
  notes.SetExclusive(true);
  notes.Pack();
  notes.SetIndexName("NAME");
  EXPECT_EQ(notes.RecordCount(), 8);
  std::vector<testing_support::MdxEntry> expected;
  int record = 0;
  notes.SetIndexName("");
  for (notes.First(); !notes.Eof(); notes.Next()) {
    ++record;
    EXPECT_FALSE(notes.RecordDeleted());
    const std::string name = notes.FieldByName("NAME").AsString();
    EXPECT_NE(std::stoi(name.substr(1)) % 3, 0);
    EXPECT_EQ(memo(data::BlobStreamMode::Read), "memo of " + name);
    std::string key = qn::Upper(name);
    key.resize(8, ' ');
    expected.push_back({key, static_cast<std::uint32_t>(record)});
  }
  notes.Close();
  const auto entries = testing_support::CheckMdxTag(
      dir.file("NOTES.MDX"), "NAME", [](const std::string& a, const std::string& b) { return a.compare(b); });
  EXPECT_EQ(testing_support::Sorted(entries), testing_support::Sorted(expected));
}

// A work table made anew from an empty template each run, while the index file of the run
// before stays beside it: that index is not the new table's. Seeks on a compound key with a
// date land on rows of this table, and the row found is the one edited.
TEST_F(TableTest, ATableMadeAnewBesideAnOldIndexFindsOnlyItsOwnRows) {
  const std::vector<std::string> tags = {"SL_CLIENT,F,F,SL_CLIENT", "",
                                         "SL_CPROJDT,F,F,SL_CLIENT+SL_PROJECT+DTOS(SL_DATEBEG)", ""};
  const std::vector<std::string> fields = {"SL_CLIENT,C,40,0", "SL_PROJECT,C,20,0", "SL_DATEBEG,D,8,0",
                                           "SL_TOTAL,F,12,2", "SL_DESCCLN,M,10,0"};
  const std::filesystem::path work = dir.file("WORK.dbf"), memo = dir.file("WORK.DBT");
  {
    qn::TQnTable empty("TblTemplate");
    empty.SetTable(dir.path().string(), "TEMPLATE.dbf");
    empty.DbfFields = fields;
    empty.Open();
  }
  struct Slip {
    std::string project, date;
    int total;
  };
  using Run = std::vector<Slip>;
  const std::vector<std::pair<Run, Notes>> runs = {
      {{{"P1", "01/15/2024", 10}, {"P1", "01/16/2024", 5}, {"P2", "01/15/2024", 7}},
       {"P1|01/15/2024|10", "P1|01/16/2024|5", "P2|01/15/2024|7"}},
      // Row 3 of the run before keyed P2 on the 15th: here it is row 2, and none is row 3.
      {{{"P1", "01/15/2024", 1}, {"P2", "01/15/2024", 2}, {"P2", "01/15/2024", 4}, {"P1", "01/15/2024", 8}},
       {"P1|01/15/2024|9", "P2|01/15/2024|6"}},
  };
  for (const auto& [run, expected] : runs) {
    SCOPED_TRACE(expected.size());
    std::filesystem::copy_file(dir.file("TEMPLATE.dbf"), work, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir.file("TEMPLATE.DBT"), memo, std::filesystem::copy_options::overwrite_existing);
    qn::TQnTable lines("TblSlipwk");
    lines.SetTable(dir.path().string(), "WORK.dbf");
    lines.IndexList = tags;
    lines.HideDeletedRecs = true;
    lines.SetExclusive(true);
    lines.Open();
    lines.SetIndexName("SL_CPROJDT");
    for (const Slip& slip : run) {
      SCOPED_TRACE(slip.project + " " + slip.date);
      lines.SetKey();
      lines.FieldByName("SL_CLIENT").SetAsString("ACME");
      lines.FieldByName("SL_PROJECT").SetAsString(slip.project);
      lines.FieldByName("SL_DATEBEG").SetAsString(slip.date);
      if (lines.GotoKey()) {
        ASSERT_EQ(lines.FieldByName("SL_PROJECT").AsString() + " " + lines.FieldByName("SL_DATEBEG").AsString(),
                  slip.project + " " + slip.date);
        lines.Edit();
        lines.FieldByName("SL_TOTAL").SetAsInteger(lines.FieldByName("SL_TOTAL").AsInteger() + slip.total);
      } else {
        lines.Append();
        lines.FieldByName("SL_CLIENT").SetAsString("ACME");
        lines.FieldByName("SL_PROJECT").SetAsString(slip.project);
        lines.FieldByName("SL_DATEBEG").SetAsString(slip.date);
        lines.FieldByName("SL_TOTAL").SetAsInteger(slip.total);
        lines.FieldByName("SL_DESCCLN").SetAsString("Total Billings for " + slip.project);
      }
      lines.Post();
    }
    Notes rows;
    for (lines.First(); !lines.Eof(); lines.Next())
      rows.push_back(lines.FieldByName("SL_PROJECT").AsString() + "|" + lines.FieldByName("SL_DATEBEG").AsString() +
                     "|" + lines.FieldByName("SL_TOTAL").AsString());
    EXPECT_EQ(rows, expected);
  }
}

// A table put back from an older copy beside the newer index its header names: a seek on a
// key whose record the table no longer has is refused, never landed on.
TEST_F(TableTest, ASeekNeverLandsOnARecordPastTheTablesEnd) {
  const std::filesystem::path older = dir.path() / "older.dbf";
  {
    qn::TQnTable clients("TblClient");
    open(clients, "CLIENT", "NUMBER");
    std::filesystem::copy_file(dir.file("CLIENT.dbf"), older);
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString("D");
    clients.FieldByName("NAME").SetAsString("dunn");
    clients.Post();
  }
  std::filesystem::copy_file(older, dir.file("CLIENT.dbf"), std::filesystem::copy_options::overwrite_existing);
  qn::TQnTable clients("TblClient");
  open(clients, "CLIENT", "NUMBER");
  ASSERT_TRUE(clients.FindKey("B"));
  for (const char* seek : {"FindKey", "GotoKey", "FindNearest"}) {
    SCOPED_TRACE(seek);
    const auto run = [&] {
      if (seek == std::string("FindKey")) return clients.FindKey("D");
      if (seek == std::string("FindNearest")) return clients.FindNearest("D");
      clients.SetKey();
      clients.FieldByName("NUMBER").SetAsString("D");
      return clients.GotoKey();
    };
    EXPECT_THROW(run(), qn::EQuenError);
    EXPECT_EQ(clients.State(), data::DataSetState::Browse);
    EXPECT_NE(clients.FieldByName("NUMBER").AsString(), "D");
    EXPECT_TRUE(clients.FindKey("C")) << "keys of the table's own records are still found";
  }
}

// Two processes: one holds a record in edit; the other's edit of it fails until the first
// posts, and then sees the first one's value; an exclusive open fails meanwhile.
void waitFor(const std::filesystem::path& file) {
  for (int i = 0; i < 3000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A child's engine, started as a program starts it, with the clients open in `folder`.
void openInChild(qn::TQnTable& clients, const std::filesystem::path& folder, const std::string& tag) {
  qn::StartEngine();
  qn::SetErrorCheck(false);
  qn::StartMemo();
  qn::StartExpressions();
  qn::IndexInit();
  clients.SetTable(folder.string(), "CLIENT.dbf");
  clients.SetIndexName(tag);
  clients.Open();
}

TEST(TableChild, HoldsARecordInEdit) {
  if (childRole() != "holder") GTEST_SKIP() << "runs only as a child of the table tests";
  const std::filesystem::path folder = childArgs().at(0);
  qn::TQnTable clients("TblClient");
  openInChild(clients, folder, "NUMBER");
  if (!clients.FindKey("C")) std::_Exit(2);
  clients.Edit();
  clients.FieldByName("NAME").SetAsString("Carter");
  std::ofstream(folder / "editing").put('1');
  waitFor(folder / "post");
  clients.Post();
  std::ofstream(folder / "posted").put('1');
  waitFor(folder / "done");
  std::_Exit(0);
}

TEST_F(TableTest, RecordInEditInAnotherProcess) {
  const int pid = testing_support::startChild("TableChild.HoldsARecordInEdit", "holder", {dir.path().string()});
  ASSERT_GT(pid, 0);
  waitFor(dir.path() / "editing");
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "editing"));
  qn::TQnTable clients("TblClient"), exclusive("TblClient");
  open(clients, "CLIENT", "NUMBER");
  ASSERT_TRUE(clients.FindKey("C"));
  EXPECT_THROW(clients.Edit(), qn::EQuenError);
  EXPECT_EQ(clients.State(), data::DataSetState::Browse);
  clients.Close();
  exclusive.SetExclusive(true);
  EXPECT_THROW(open(exclusive, "CLIENT"), qn::EQuenError) << "the other process has the table open";
  open(clients, "CLIENT", "NUMBER");
  std::ofstream(dir.path() / "post").put('1');
  waitFor(dir.path() / "posted");
  ASSERT_TRUE(clients.FindKey("C"));
  EXPECT_NO_THROW(clients.Edit());
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Carter");
  clients.Cancel();
  std::ofstream(dir.path() / "done").put('1');
  EXPECT_EQ(testing_support::waitChild(pid), 0);
}

// Posts one write run until told to stop: each post gives a client a new number (a key of
// the NUMBER tag), so a reader that got into the index half way would see it. The first
// digit keeps the clients' order: Adams 0..., baker 1..., cole 2....
TEST(TableChild, PostsAWriteRun) {
  if (childRole() != "run") GTEST_SKIP() << "runs only as a child of the table tests";
  const std::filesystem::path folder = childArgs().at(0);
  qn::TQnTable clients("TblClient");
  openInChild(clients, folder, "");
  try {
    const qn::WriteRun run;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int post = 0; std::chrono::steady_clock::now() < end && !std::filesystem::exists(folder / "stop"); ++post) {
      const int record = post % 3 + 1;
      clients.SetRecNo(record);
      clients.Edit();
      const int rank = record == 2 ? 0 : record == 1 ? 1 : 2;
      const std::string number = std::to_string(10000 + rank * 1000 + post % 1000).substr(1);
      clients.FieldByName("NUMBER").SetAsString(number);
      clients.Post();
      if (post == 2) std::ofstream(folder / "posting").put('1');  // every client numbered
    }
  } catch (const std::exception&) {
    std::_Exit(3);
  }
  std::_Exit(0);
}

// Another process walks the table in key order while a write run posts: every walk sees the
// three clients once each, in their order, each under a key of its own; none waits for the
// run's end.
TEST_F(TableTest, AnotherProcessWalksTheIndexWhileAWriteRunPosts) {
  const int pid = testing_support::startChild("TableChild.PostsAWriteRun", "run", {dir.path().string()});
  ASSERT_GT(pid, 0);
  struct Stop {
    std::filesystem::path file;
    ~Stop() { std::ofstream(file).put('1'); }
  } stop{dir.path() / "stop"};
  waitFor(dir.path() / "posting");
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "posting"));
  qn::TQnTable clients("TblClient");
  open(clients, "CLIENT", "NUMBER");
  // Far shorter than the run: a reader kept waiting for its end fails.
  const auto savedWait = std::exchange(qn::RegionLockWait, std::chrono::seconds(2));
  for (int walk = 0; walk < 20; ++walk) {
    SCOPED_TRACE(walk);
    Notes seen;
    EXPECT_NO_THROW({
      for (clients.First(); !clients.Eof(); clients.Next())
        seen.push_back(clients.FieldByName("NUMBER").AsString().substr(0, 1) + clients.FieldByName("NAME").AsString());
    }) << qn::ErrorDetail;
    EXPECT_EQ(seen, (Notes{"0Adams", "1baker", "2cole"}));
    if (HasFailure()) break;
  }
  qn::RegionLockWait = savedWait;
  std::ofstream(dir.path() / "stop").put('1');
  EXPECT_EQ(testing_support::waitChild(pid), 0) << "the run posted until told to stop";
}

}  // namespace
