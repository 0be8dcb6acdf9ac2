// Nothing posted through the table component is lost, and nothing refused is written: memo
// writes that fail stop their post, damaged memo pointers are reported, and record counts
// follow the file rather than a stale or damaged header.
#include <csignal>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/dataset/dataset_testing.h"
#include "engine/dataset/qn_table.h"
#include "engine/index/index_build.h"
#include "engine/storage/dbf_format.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_free_chain.h"
#include "engine/storage/navigation.h"
#include "platform/os/paths.h"
#include "tests/mdx_checker.h"

namespace {

using data::BlobStreamMode;

class DurabilityTest : public dataset_testing::IndexedDatasetTest {
 protected:
  void TearDown() override {
    qn::MemoLockWait = std::chrono::milliseconds(10'000);
    IndexedDatasetTest::TearDown();
  }
  // NOTES.dbf: NAME C(10) with a tag, NOTES M; the given records with their memos.
  void open(qn::TQnTable& table, bool exclusive = false) {
    table.SetTable(dir.path().string(), "NOTES.dbf");
    table.DbfFields = {"name,C,10,0", "notes,M,10,0"};
    table.IndexList = {"NAME,F,F,UPPER(NAME)", ""};
    table.SetExclusive(exclusive);
    table.Open();
  }
  // A new table in an empty folder with the records (name, memo).
  void openNew(qn::TQnTable& table, const std::vector<std::pair<std::string, std::string>>& records) {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    open(table);
    for (const auto& [name, text] : records) post(table, name, text);
  }
  static void post(qn::TQnTable& table, const std::string& name, const std::string& memo) {
    table.Append();
    table.FieldByName("NAME").SetAsString(name);
    table.FieldByName("NOTES").SetAsString(memo);
    table.Post();
  }
  static std::string memo(qn::TQnTable& table) { return table.FieldByName("NOTES").AsString(); }
  // name -> memo of every record, read by a component of its own.
  std::map<std::string, std::string> stored() {
    qn::TQnTable reader("TblReader");
    open(reader);
    std::map<std::string, std::string> records;
    for (reader.First(); !reader.Eof(); reader.Next()) records[reader.FieldByName("NAME").AsString()] = memo(reader);
    return records;
  }
  std::string dbt() const { return os::findExisting(dir.file("NOTES.dbt")).string(); }
  std::string dbf() const { return dir.file("NOTES.dbf"); }
  static std::vector<std::uint8_t> bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const std::string& path, std::uint64_t at, const std::vector<std::uint8_t>& data) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
};

// Ways a memo write is refused; each is set up on the open memo file and taken away again.
class MemoTrouble {
 public:
  enum Kind { HeldLock, CutHeader, FileCannotGrow };
  MemoTrouble(Kind kind, const std::string& dbt) : kind_(kind), dbt_(dbt) {
    switch (kind_) {
      case HeldLock:
        // Another user writing a memo holds the lock longer than a writer waits.
        qn::MemoLockWait = std::chrono::milliseconds(200);
        EXPECT_EQ(holder_.open(dbt, os::Access::ReadWrite, os::Share::DenyNone), 0);
        EXPECT_EQ(holder_.lock(10, 1), 0);
        break;
      case CutHeader: {
        // The memo file is cut inside its header.
        std::ifstream in(dbt, std::ios::binary);
        saved_.assign(std::istreambuf_iterator<char>(in), {});
        std::filesystem::resize_file(dbt, 2);
        break;
      }
      case FileCannotGrow: {
        // No file of this process may grow past the memo file's last block: a full disk for
        // the next memo.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &limit_);
        rlimit low = limit_;
        low.rlim_cur = (std::filesystem::file_size(dbt) + 511) / 512 * 512;
        setrlimit(RLIMIT_FSIZE, &low);
        break;
      }
    }
  }
  ~MemoTrouble() { end(); }
  void end() {
    if (done_) return;
    done_ = true;
    if (kind_ == HeldLock) holder_.close();
    if (kind_ == CutHeader)
      std::ofstream(dbt_, std::ios::binary).write(reinterpret_cast<const char*>(saved_.data()),
                                                  static_cast<std::streamsize>(saved_.size()));
    if (kind_ == FileCannotGrow) setrlimit(RLIMIT_FSIZE, &limit_);
  }

 private:
  Kind kind_;
  std::string dbt_;
  os::File holder_;
  std::vector<std::uint8_t> saved_;
  rlimit limit_{};
  bool done_ = false;
};

// A post either writes the record with its memo or raises with nothing written; after a
// refused edit, Cancel brings the stored record and memo back; a refused append can be
// posted again once the memo can be written.
TEST_F(DurabilityTest, AMemoThatCannotBeStoredStopsThePost) {
  const struct {
    MemoTrouble::Kind kind;
    const char* what;
    std::uint16_t error;
  } cases[] = {
      {MemoTrouble::HeldLock, "memo lock held by another user", 1017},
      {MemoTrouble::CutHeader, "memo file cut inside its header", 1003},
      {MemoTrouble::FileCannotGrow, "memo file cannot grow", 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qn::TQnTable table("TblNotes");
    openNew(table, {{"first", "stored memo"}, {"second", "second memo"}});
    const auto before = bytes(dbf());

    {
      MemoTrouble trouble(c.kind, dbt());
      table.First();
      table.Edit();
      table.FieldByName("NOTES").SetAsString("changed memo");
      EXPECT_THROW(table.Post(), qn::EQuenError);
      EXPECT_EQ(qn::ErrorCode, c.error);
      EXPECT_EQ(table.State(), data::DataSetState::Edit);
      EXPECT_EQ(bytes(dbf()), before) << "the refused post wrote nothing";
      trouble.end();
      table.Cancel();
      EXPECT_EQ(memo(table), "stored memo");
    }
    {
      MemoTrouble trouble(c.kind, dbt());
      table.Append();
      table.FieldByName("NAME").SetAsString("third");
      table.FieldByName("NOTES").SetAsString("third memo");
      EXPECT_THROW(table.Post(), qn::EQuenError);
      EXPECT_EQ(table.State(), data::DataSetState::Insert);
      EXPECT_EQ(bytes(dbf()), before);
      trouble.end();
      table.FieldByName("NOTES").SetAsString("third memo");
      EXPECT_NO_THROW(table.Post());
    }
    table.Close();
    EXPECT_EQ(stored(), (std::map<std::string, std::string>{
                            {"first", "stored memo"}, {"second", "second memo"}, {"third", "third memo"}}));
  }
}

// A memo pointer beyond the memo file, or a memo file cut short, reads as error 1003 with
// the record's number, never as an empty memo; a new memo posted over such a pointer goes
// to new blocks and the blocks it named are not given out as free.
TEST_F(DurabilityTest, DamagedMemoPointersAreReportedNotReadAsEmpty) {
  for (const bool truncated : {false, true}) {
    SCOPED_TRACE(truncated ? "memo file cut to its header" : "pointer beyond the file");
    qn::TQnTable table("TblNotes");
    openNew(table, {{"a", "memo a"}, {"b", "memo b"}});
    table.Close();
    if (truncated) {
      std::filesystem::resize_file(dbt(), 24);
    } else {
      // Record 2's memo field names block 400: header 97 bytes, records 21, the field at 11.
      write(dbf(), 97 + 21 + 11, {' ', ' ', ' ', ' ', ' ', ' ', ' ', '4', '0', '0'});
    }
    open(table);
    table.SetIndexName("");
    table.First();
    table.Next();
    try {
      memo(table);
      ADD_FAILURE() << "the damaged memo read without an error";
    } catch (const qn::EQuenError& e) {
      EXPECT_EQ(qn::ErrorCode, 1003);
      EXPECT_NE(std::string(e.what()).find("Record # 2"), std::string::npos) << e.what();
    }
    table.Edit();
    table.FieldByName("NOTES").SetAsString("new memo b");
    EXPECT_NO_THROW(table.Post());
    EXPECT_EQ(memo(table), "new memo b");
    table.First();
    if (truncated) {
      EXPECT_THROW(memo(table), qn::EQuenError) << "record 1 still names a lost block, not the new memo";
    } else {
      EXPECT_EQ(memo(table), "memo a");
    }
    table.Close();
    os::File file;
    ASSERT_EQ(file.open(dbt(), os::Access::ReadOnly, os::Share::DenyNone), 0);
    qn::memo::FreeChain chain(qn::memo::Format::DBase4, 512);
    EXPECT_EQ(chain.Load(file, static_cast<std::uint32_t>(std::filesystem::file_size(dbt()) / 512)), 0);
    EXPECT_TRUE(chain.runs().empty()) << "no block was given back";
  }
}

// A writer that died holding the append lock left the header's count behind the records:
// an exclusive open, Pack and an index build go by the file.
TEST_F(DurabilityTest, ExclusiveWorkTakesTheCountFromTheFile) {
  qn::TQnTable table("TblNotes");
  open(table);
  for (int i = 1; i <= 6; ++i) post(table, "n" + std::to_string(i), "memo " + std::to_string(i));
  table.SetIndexName("");
  table.First();
  table.Delete();
  table.Close();
  std::vector<std::uint8_t> three(4, 0);
  three[0] = 3;
  write(dbf(), 4, three);

  open(table, true);
  EXPECT_EQ(table.RecordCount(), 6);
  table.Pack();
  EXPECT_EQ(table.RecordCount(), 5);
  table.Close();
  write(dbf(), 4, three);
  std::filesystem::remove(os::findExisting(dir.file("NOTES.mdx")));
  open(table, true);  // builds the index anew
  table.Close();
  const auto keys = testing_support::CheckMdxTag(os::findExisting(dir.file("NOTES.mdx")).string(), "NAME",
                                                 [](const std::string& a, const std::string& b) { return a.compare(b); });
  EXPECT_EQ(keys.size(), 5u);
  const std::map<std::string, std::string> expected = {
      {"n2", "memo 2"}, {"n3", "memo 3"}, {"n4", "memo 4"}, {"n5", "memo 5"}, {"n6", "memo 6"}};
  EXPECT_EQ(stored(), expected);
}

// Another user appended after this area took its count: a key of theirs names a record
// beyond that count, and loading it refreshes the count instead of failing with 212.
TEST_F(DurabilityTest, ARecordTheIndexNamesBeyondTheCountIsLoaded) {
  qn::TQnTable table("TblNotes");
  open(table);
  post(table, "m", "memo m");
  table.Close();
  qn::Select(1);
  qn::UseTable(dbf(), {"READER"});
  qn::SetIndexTo("");
  qn::SetOrderToTag("NAME");
  ASSERT_EQ(qn::ErrorCode, 0) << qn::ErrorDetail;
  ASSERT_EQ(qn::Area()->recordCount, 1);
  open(table);
  post(table, "z", "memo z");
  post(table, "a", "memo a");  // sorts first
  qn::Select(1);
  qn::GoTop();
  EXPECT_EQ(qn::ErrorCode, 0) << qn::ErrorDetail;
  EXPECT_EQ(qn::RecNo(), 3);
  EXPECT_EQ(testing_support::getField(1), "a");
  EXPECT_FALSE(qn::dEOF());
}

}  // namespace
