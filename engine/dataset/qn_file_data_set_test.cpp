#include "engine/dataset/qn_file_data_set.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include "engine/dataset/dataset_testing.h"
#include "engine/index/mdx_file.h"
#include "engine/index/mdx_format.h"
#include "engine/index/semaphore.h"
#include "engine/storage/field_access.h"
#include "engine/storage/file_names.h"
#include "engine/storage/hooks.h"
#include "engine/storage/navigation.h"
#include "engine/storage/dbf.h"
#include "engine/storage/record.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"

namespace {

using qn::TCreateIndexType;

class FileDataSetTest : public dataset_testing::IndexedDatasetTest {
 protected:
  // A table others keep open is given up on sooner.
  void SetUp() override {
    IndexedDatasetTest::SetUp();
    savedAloneWait = std::exchange(qn::AloneWait, std::chrono::milliseconds(50));
  }
  void TearDown() override {
    qn::AloneWait = savedAloneWait;
    IndexedDatasetTest::TearDown();
  }
  std::chrono::milliseconds savedAloneWait{};
  std::string people(const std::string& folder) {
    std::filesystem::create_directories(dir.path() / folder);
    return table(folder + "/PEOPLE", {{"NAME", 'C', 10}, {"CITY", 'C', 10}},
                 {{"smith", "Oslo"}, {"Jones", "Bergen"}, {"adams", "Oslo"}});
  }
  static std::vector<std::string> tags(const std::string& cityKey) {
    return {"NAME,F,F,UPPER(NAME)", "", "CITY,F,F," + cityKey, ""};
  }
  // Opens the table with the two tags and the mode; counts the builds.
  void open(qn::TQnDbf& dbf, const std::string& path, TCreateIndexType mode) {
    dbf.SetDbfFileName(path);
    dbf.IndexList = tags("CITY");
    dbf.CreateIndex = mode;
    dbf.OnBeforeMakeIndex = [this](const std::string&, bool&) { ++builds; };
    dbf.Open();
  }
  int builds = 0;
};

enum class MdxState { Present, Missing, Corrupt, ChangedTags };
// Rebuilt: the stored index would not open and was built anew, with a warning.
enum class Outcome { Opened, Built, Rebuilt, WithoutIndex, Fails };

struct IndexCase {
  TCreateIndexType mode;
  MdxState mdx;
  bool otherHolder;
  Outcome outcome;
};

TEST_F(FileDataSetTest, IndexDecisionOnOpen) {
  using enum TCreateIndexType;
  using enum MdxState;
  using enum Outcome;
  const IndexCase cases[] = {
      {ciNotFound, Present, false, Opened},      {ciNotFound, Present, true, Opened},
      {ciAlways, Present, false, Built},         {ciAlways, Present, true, Opened},
      {ciVerifyHeader, Present, false, Opened},  {ciVerifyHeader, Present, true, Opened},
      {ciNever, Present, false, Opened},         {ciNever, Present, true, Opened},
      {ciNotFound, Missing, false, Built},       {ciNotFound, Missing, true, WithoutIndex},
      {ciAlways, Missing, false, Built},         {ciAlways, Missing, true, WithoutIndex},
      {ciVerifyHeader, Missing, false, Built},   {ciVerifyHeader, Missing, true, WithoutIndex},
      {ciNever, Missing, false, Fails},          {ciNever, Missing, true, Fails},
      {ciNotFound, Corrupt, false, Rebuilt},     {ciNotFound, Corrupt, true, WithoutIndex},
      {ciAlways, Corrupt, false, Built},         {ciAlways, Corrupt, true, WithoutIndex},
      {ciVerifyHeader, Corrupt, false, Built},   {ciVerifyHeader, Corrupt, true, WithoutIndex},
      {ciNever, Corrupt, false, Fails},          {ciNever, Corrupt, true, Fails},
      {ciNotFound, ChangedTags, false, Opened},  {ciNotFound, ChangedTags, true, Opened},
      {ciAlways, ChangedTags, false, Built},     {ciAlways, ChangedTags, true, Opened},
      {ciVerifyHeader, ChangedTags, false, Built}, {ciVerifyHeader, ChangedTags, true, Opened},
      {ciNever, ChangedTags, false, Opened},     {ciNever, ChangedTags, true, Opened},
  };
  int n = 0;
  for (const IndexCase& c : cases) {
    const std::string path = people("case" + std::to_string(++n));
    const std::string mdx = qn::ForceExt(path, "MDX");
    SCOPED_TRACE("case " + std::to_string(n));
    {
      qn::TQnDbf first("TblPeople");
      first.SetDbfFileName(path);
      first.IndexList = c.mdx == ChangedTags ? tags("UPPER(CITY)") : tags("CITY");
      first.Open();
    }
    ASSERT_TRUE(std::filesystem::exists(mdx));
    if (c.mdx == Missing) std::filesystem::remove(mdx);
    if (c.mdx == Corrupt) std::ofstream(mdx, std::ios::binary | std::ios::in) << std::string(600, 'x');
    os::File other;
    if (c.otherHolder) {
      ASSERT_EQ(other.open(path, os::Access::ReadOnly, os::Share::DenyNone), 0);
    }
    builds = 0;
    status.warnings.clear();
    qn::TQnDbf dbf("TblPeople");
    if (c.outcome == Fails) {
      EXPECT_THROW(open(dbf, path, c.mode), qn::EQuenError);
      EXPECT_FALSE(dbf.Active());
      continue;
    }
    ASSERT_NO_THROW(open(dbf, path, c.mode));
    EXPECT_EQ(builds, c.outcome == Built || c.outcome == Rebuilt ? 1 : 0);
    EXPECT_EQ(status.warnings.size(), c.outcome == WithoutIndex || c.outcome == Rebuilt ? 1u : 0u);
    if (c.outcome == Rebuilt && !status.warnings.empty()) {
      EXPECT_NE(status.warnings[0].find(mdx), std::string::npos) << status.warnings[0];
      EXPECT_NE(status.warnings[0].find("orrupted"), std::string::npos) << status.warnings[0];
    }
    qn::Select(dbf.AreaNumber());
    EXPECT_EQ(qn::MdxName().empty(), c.outcome == WithoutIndex);
    if (c.outcome == WithoutIndex) continue;
    // The first tag orders the table.
    dbf.First();
    EXPECT_EQ(dbf.FieldByName("NAME").AsString(), "adams");
    EXPECT_EQ(qn::ReadTagList(mdx), c.outcome != Opened || c.mdx != ChangedTags ? tags("CITY") : tags("UPPER(CITY)"));
  }
}

TEST_F(FileDataSetTest, ProductionFlagWithoutIndexListOpensTheIndexAsItIs) {
  const std::string path = people("flag");
  {
    qn::TQnDbf dbf("TblPeople");
    dbf.SetDbfFileName(path);
    EXPECT_NO_THROW(dbf.Open());
    qn::Select(dbf.AreaNumber());
    EXPECT_TRUE(qn::MdxName().empty()) << "no tags and no flag: no index";
  }
  {
    qn::TQnDbf dbf("TblPeople");
    open(dbf, path, TCreateIndexType::ciNotFound);
  }
  qn::TQnDbf dbf("TblPeople");
  dbf.SetDbfFileName(path);
  dbf.CreateIndex = TCreateIndexType::ciAlways;
  dbf.OnBeforeMakeIndex = [this](const std::string&, bool&) { ++builds; };
  builds = 0;
  dbf.Open();
  EXPECT_EQ(builds, 0) << "the flag alone opens the file whatever CreateIndex says";
  dbf.First();
  EXPECT_EQ(dbf.FieldByName("NAME").AsString(), "adams");
}

TEST_F(FileDataSetTest, RefusedBuildClearsTheProductionFlag) {
  const std::string path = people("refused");
  qn::TQnDbf dbf("TblPeople");
  dbf.SetDbfFileName(path);
  dbf.IndexList = tags("CITY");
  dbf.OnBeforeMakeIndex = [](const std::string&, bool& canMake) { canMake = false; };
  dbf.Open();
  qn::Select(dbf.AreaNumber());
  EXPECT_FALSE(qn::ProductionIndexFlag());
  EXPECT_FALSE(std::filesystem::exists(qn::ForceExt(path, "MDX")));
  std::ifstream file(path, std::ios::binary);
  file.seekg(28);
  EXPECT_EQ(file.get(), 0) << "the flag is cleared in the file too";
}

TEST_F(FileDataSetTest, MissingTableIsCreatedFromItsFieldLines) {
  qn::TQnDbf dbf("TblNew");
  dbf.SetDbfFileName(dir.file("NEW.DBF"));
  dbf.DbfFields = {"name,C,12,0", "born,D,8,0"};
  dbf.Open();
  EXPECT_EQ(dbf.FieldCount(), 2);
  EXPECT_TRUE(dbf.IsEmpty());
}

TEST_F(FileDataSetTest, DamagedTableRaisesTheEngineText) {
  const std::string path = dir.file("BAD.DBF");
  std::ofstream(path, std::ios::binary) << std::string(40, '\x03');
  qn::TQnDbf dbf("TblBad");
  dbf.SetDbfFileName(path);
  try {
    dbf.Open();
    FAIL() << "a damaged table opened";
  } catch (const qn::EQuenError& e) {
    EXPECT_NE(std::string(e.what()).find("BAD"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(dbf.Active());
}

// Two components of one name (two windows) open one table side by side; a post whose lock
// the other holds fails without writing, stays in edit and runs no after-post handler.
TEST_F(FileDataSetTest, RefusedPostRaisesAndKeepsTheEdit) {
  const std::string path = people("locks");
  qn::TQnDbf holder("TblPeople"), writer("TblPeople");
  holder.SetDbfFileName(path);
  writer.SetDbfFileName(path);
  holder.Open();
  ASSERT_NO_THROW(writer.Open());
  qn::Select(holder.AreaNumber());
  ASSERT_TRUE(qn::RLock());

  int afterPost = 0;
  writer.AfterPost = [&](data::DataSet&) { ++afterPost; };
  writer.Edit();
  writer.FieldByName("CITY").SetAsString("Paris");
  EXPECT_THROW(writer.Post(), qn::EQuenError);
  EXPECT_EQ(writer.State(), data::DataSetState::Edit);
  EXPECT_EQ(writer.FieldByName("CITY").AsString(), "Paris");
  EXPECT_EQ(afterPost, 0);
  qn::Select(holder.AreaNumber());
  qn::GO(1);
  EXPECT_EQ(holder.GetCField("CITY"), "Oslo      ") << "nothing was written";

  // The event asks for a retry once the holder let go.
  int calls = 0;
  writer.OnRLockFailedOnPost = [&](qn::TQnFileDataSet&, bool& retry) {
    ++calls;
    qn::Select(holder.AreaNumber());
    qn::Unlock();
    retry = true;
  };
  EXPECT_NO_THROW(writer.Post());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(afterPost, 1);
  qn::Select(holder.AreaNumber());
  qn::GO(1);
  EXPECT_EQ(holder.GetCField("CITY"), "Paris     ");
}

TEST_F(FileDataSetTest, RestoreLockFailureCallsTheRestoreEvent) {
  const std::string path = people("restore");
  qn::TQnDbf holder("A"), dbf("B");
  holder.SetDbfFileName(path);
  dbf.SetDbfFileName(path);
  holder.Open();
  dbf.Open();
  dbf.Delete();
  qn::Select(holder.AreaNumber());
  qn::GO(1);
  ASSERT_TRUE(qn::RLock());
  int restoreCalls = 0;
  dbf.OnRLockFailedOnRestore = [&](qn::TQnFileDataSet&, bool& retry) {
    ++restoreCalls;
    retry = false;
  };
  dbf.First();
  EXPECT_THROW(dbf.SetRecordDeleted(false), qn::EQuenError);
  EXPECT_EQ(restoreCalls, 1);
  EXPECT_TRUE(dbf.RecordDeleted());
}

// Neither the dataset's writes, nor the typed calls that go straight to the engine, nor a
// raw engine write change a byte of a read-only table: the file itself is open for reading.
TEST_F(FileDataSetTest, ReadOnlyTableWritesNothing) {
  const std::string path = people("readonly");
  const auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  const std::string before = bytes();
  qn::TQnDbf dbf("TblPeople");
  dbf.SetDbfFileName(path);
  dbf.ReadOnly = true;
  dbf.Open();
  dbf.First();
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"Edit", [&] { dbf.Edit(); }},
      {"Append", [&] { dbf.Append(); }},
      {"Delete", [&] { dbf.Delete(); }},
      {"SetRecordDeleted", [&] { dbf.SetRecordDeleted(true); }},
      {"typed replace", [&] {
         dbf.SetCField("NAME", "changed");
         dbf.ReplaceRec();
       }},
      {"typed append", [&] { dbf.AppendBlank(); }},
      {"engine replace", [&] {
         qn::Select(dbf.AreaNumber());
         qn::GO(1);
         qn::Replace();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.write();
    } catch (const std::exception&) {  // a refusal may raise; what counts is the file
    }
    if (dbf.State() != data::DataSetState::Browse) dbf.Cancel();
    qn::ErrorCode = 0;
    EXPECT_EQ(bytes(), before);
  }
  EXPECT_EQ(dbf.RecordCount(), 3);
}

TEST_F(FileDataSetTest, FindAndLocateUseTheControllingTag) {
  const std::string path = people("find");
  qn::TQnDbf dbf("TblPeople");
  open(dbf, path, TCreateIndexType::ciNotFound);
  EXPECT_TRUE(dbf.Find("SM"));
  EXPECT_EQ(dbf.FieldByName("NAME").AsString(), "smith");
  EXPECT_FALSE(dbf.FindExact("SM"));
  EXPECT_TRUE(dbf.FindExact("JONES"));
  EXPECT_EQ(dbf.FieldByName("NAME").AsString(), "Jones");
  EXPECT_FALSE(dbf.Find("ZZ"));
  EXPECT_EQ(dbf.FieldByName("NAME").AsString(), "smith") << "not found: the last record";
  EXPECT_TRUE(dbf.Locate("ignored", {"ADA"}, data::loPartialKey));
  EXPECT_EQ(dbf.FieldByName("NAME").AsString(), "adams");
  EXPECT_FALSE(dbf.Locate("ignored", {"ADA"}, 0));
}

// A memo written in an edit that is cancelled leaves the stored memo as it was; a posted
// one replaces it.
TEST_F(FileDataSetTest, CancelledMemoLeavesTheStoredMemo) {
  const std::string path = dir.file("NOTES.DBF");
  qn::TQnDbf dbf("TblNotes");
  dbf.SetDbfFileName(path);
  dbf.DbfFields = {"name,C,10,0", "notes,M,10,0"};
  dbf.Open();
  const auto write = [&](const std::string& text) {
    auto stream = dbf.CreateBlobStream(dbf.FieldByName("NOTES"), data::BlobStreamMode::Write);
    stream->Write(text.data(), text.size());
  };
  const auto read = [&] {
    auto stream = dbf.CreateBlobStream(dbf.FieldByName("NOTES"), data::BlobStreamMode::Read);
    std::string text(100, '\0');
    text.resize(stream->Read(text.data(), text.size()));
    return text;
  };
  dbf.Append();
  dbf.FieldByName("NAME").SetAsString("first");
  write("stored text");
  dbf.Post();
  dbf.Edit();
  write("a change that is cancelled");
  dbf.Cancel();
  EXPECT_EQ(read(), "stored text");
  dbf.Close();
  dbf.Open();
  EXPECT_EQ(read(), "stored text");
  write("posted text");
  dbf.Post();
  dbf.Close();
  dbf.Open();
  EXPECT_EQ(read(), "posted text");
}

// A leaf the walk reaches only at the end is damaged: a move that fails raises instead of
// standing still, so a walk to the end finishes.
TEST_F(FileDataSetTest, AMoveThatFailsRaises) {
  std::vector<std::vector<std::string>> rows;
  for (int n = 0; n < 300; ++n) rows.push_back({"N" + std::to_string(1000 + n), "Oslo"});
  const std::string path = table("WALK", {{"NAME", 'C', 10}, {"CITY", 'C', 10}}, rows);
  const std::string mdx = qn::ForceExt(path, "MDX");
  {
    qn::TQnDbf dbf("TblWalk");
    open(dbf, path, TCreateIndexType::ciNotFound);
  }
  {
    std::fstream file(mdx, std::ios::in | std::ios::out | std::ios::binary);
    const auto word = [&](std::uint64_t at) {
      std::uint32_t v = 0;
      file.seekg(static_cast<std::streamoff>(at));
      file.read(reinterpret_cast<char*>(&v), 4);
      return v;
    };
    const std::uint64_t header = std::uint64_t{word(512 + 32)} * 512;
    const std::uint64_t root = std::uint64_t{word(header)} * 512;
    std::uint16_t itemLength = 0;
    file.seekg(static_cast<std::streamoff>(header + 18));
    file.read(reinterpret_cast<char*>(&itemLength), 2);
    const std::uint64_t lastLeaf = std::uint64_t{word(root + 8 + word(root) * itemLength)} * 512;
    ASSERT_NE(lastLeaf, 0u) << "the tree has more than one level";
    file.seekp(static_cast<std::streamoff>(lastLeaf));
    file.write("\xff\xff\x00\x00", 4);  // more keys than a node holds
  }
  qn::TQnDbf dbf("TblWalk");
  open(dbf, path, TCreateIndexType::ciNotFound);
  dbf.First();
  try {
    for (int moves = 0; !dbf.Eof(); ++moves) {
      ASSERT_LT(moves, 1000) << "the walk stands still";
      dbf.Next();
    }
    FAIL() << "the walk ended without the damage being reported";
  } catch (const qn::EQuenError& e) {
    EXPECT_EQ(qn::ErrorCode, 222) << e.what();
  }
  EXPECT_THROW(dbf.Last(), qn::EQuenError);
}

// Where the semaphore file cannot be made the open is refused as such, and the index
// (taken for missing before) is not touched.
TEST_F(FileDataSetTest, AReadOnlyFolderIsAccessDeniedAndTheIndexIsLeftAlone) {
  const std::string path = people("readonly");
  {
    qn::TQnDbf dbf("TblPeople");
    open(dbf, path, TCreateIndexType::ciNotFound);
  }
  const std::string mdx = qn::ForceExt(path, "MDX");
  const auto stamp = std::filesystem::last_write_time(mdx);
  const auto size = std::filesystem::file_size(mdx);
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
    fs::permissions(entry.path(), fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(fs::path(path).parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root writes anywhere: the user of the folder is somebody else.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  builds = 0;
  std::uint16_t code = 0;
  {
    qn::TQnDbf dbf("TblPeople");
    try {
      open(dbf, path, TCreateIndexType::ciNotFound);
    } catch (const qn::EQuenError&) {
      code = qn::ErrorCode;
    }
    EXPECT_FALSE(dbf.Active());
  }
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(fs::last_write_time(mdx), stamp);
  EXPECT_EQ(fs::file_size(mdx), size);
}

// A writer killed after writing its record and before its keys (an append, or a replace
// that moves a key) leaves the index torn. The next open notices: alone, it rebuilds the
// file and says so; while others hold the table it repairs the tags where they stand, and
// the holder's next walk and post use the repaired tags.
TEST_F(FileDataSetTest, AnIndexUpdateThatNeverFinishedIsNoticedAndRebuilt) {
  if (testing_support::childRole() == "torn") {
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string &path = args.at(0), &write = args.at(1);
    qn::UseTable(path, {});
    qn::SetIndexTo("");
    ASSERT_EQ(qn::ErrorCode, 0) << qn::ErrorDetail;
    // The steps of a post up to the record write, as the record commands take them.
    qn::TWorkArea& area = *qn::Area();
    const bool append = write == "append";
    if (!append) {
      qn::GO(1);
      qn::IndexHooks.BeforeReplace();
    }
    testing_support::setField(1, write == "keep" ? "SMITH" : "zed");  // "keep": the key is UPPER(NAME)
    qn::PackRecord(area, area.typed);
    qn::UnpackRecord(area, area.typed);  // the keys are made from the values as stored
    qn::IndexHooks.LockSemaphore(true);
    const std::int32_t record = append ? area.recordCount + 1 : 1;
    qn::IndexHooks.BeforeWrite(record);
    ASSERT_EQ(qn::ErrorCode, 0) << qn::ErrorDetail;
    qn::PutDbfRecord(area, record);
    ::raise(SIGKILL);
  }
  const auto names = [](qn::TQnDbf& dbf) {
    std::vector<std::string> seen;
    for (dbf.First(); !dbf.Eof(); dbf.Next()) seen.push_back(dbf.FieldByName("NAME").AsString());
    return seen;
  };
  // Who meets the torn index first: an open with nobody else, an open while another holds
  // the table, that holder's next walk, or its post of an edit it had begun (the new name
  // shorter than the field) when the writer died.
  enum class First { AloneOpen, SharedOpen, HolderWalk, HolderPost };
  for (const First first : {First::AloneOpen, First::SharedOpen, First::HolderWalk, First::HolderPost}) {
    for (const std::string write : {"append", "replace"}) {
      const std::string folder = write + std::to_string(static_cast<int>(first));
      SCOPED_TRACE(folder);
      const std::string path = people(folder);
      {
        qn::TQnDbf creator("TblPeople");
        open(creator, path, TCreateIndexType::ciNotFound);
      }
      std::optional<qn::TQnDbf> holder;
      if (first != First::AloneOpen) open(holder.emplace("TblPeople"), path, TCreateIndexType::ciNotFound);
      if (first == First::HolderPost) {
        holder->First();  // adams
        holder->Edit();
        holder->FieldByName("NAME").SetAsString("baker");
      }
      const int child = testing_support::startChild(
          "FileDataSetTest.AnIndexUpdateThatNeverFinishedIsNoticedAndRebuilt", "torn", {path, write});
      ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
      ASSERT_TRUE(qn::IndexUnfinished(qn::ForceExt(path, "MDX")));
      status.warnings.clear();
      status.progress.clear();
      builds = 0;
      std::vector<std::string> expected = write == "append" ? std::vector<std::string>{"adams", "Jones", "smith", "zed"}
                                                            : std::vector<std::string>{"adams", "Jones", "zed"};
      if (first == First::HolderWalk) {
        EXPECT_EQ(names(*holder), expected);
      }
      if (first == First::HolderPost) {
        EXPECT_NO_THROW(holder->Post());
        expected.front() = "baker";
        EXPECT_EQ(names(*holder), expected);
      }
      qn::TQnDbf dbf("TblPeople");
      open(dbf, path, TCreateIndexType::ciNotFound);
      qn::Select(dbf.AreaNumber());
      EXPECT_NE(qn::MdxName(), "");
      EXPECT_FALSE(qn::IndexUnfinished(qn::ForceExt(path, "MDX")));
      EXPECT_EQ(names(dbf), expected);
      if (first == First::AloneOpen) {
        EXPECT_EQ(builds, 1);
        ASSERT_EQ(status.warnings.size(), 1u);
        EXPECT_NE(status.warnings[0].find("rebuilt"), std::string::npos) << status.warnings[0];
        continue;
      }
      EXPECT_EQ(builds, 0) << "nothing is built anew while the table is shared";
      EXPECT_EQ(status.progress, std::vector<std::string>{"Repairing the index of " + qn::Area()->fileName});
      if (first != First::HolderPost) {
        EXPECT_EQ(names(*holder), expected);
        holder->Append();
        holder->FieldByName("NAME").SetAsString("baker");
        holder->Post();
      }
      EXPECT_TRUE(holder->Find("BAKER"));
      EXPECT_TRUE(dbf.Find("BAKER"));
    }
  }
}

// The kernel drops a killed writer's locks file by file: its bracket may be free while its
// update lock on the index still stands. Whoever finds the dead writer's count then waits for
// that lock to go and repairs, instead of taking the torn tags for a live writer's.
TEST_F(FileDataSetTest, AWriterStillDyingIsWaitedForAndItsIndexRepaired) {
  const std::string path = people("dying");
  const std::string mdx = qn::ForceExt(path, "MDX");
  {
    qn::TQnDbf creator("TblPeople");
    open(creator, path, TCreateIndexType::ciNotFound);
  }
  qn::TQnDbf holder("TblPeople");
  open(holder, path, TCreateIndexType::ciNotFound);
  const int child = testing_support::startChild(
      "FileDataSetTest.AnIndexUpdateThatNeverFinishedIsNoticedAndRebuilt", "torn", {path, "append"});
  ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
  status.progress.clear();
  // The dying writer's update lock, not yet dropped.
  os::File dying;
  ASSERT_EQ(dying.open(mdx, os::Access::ReadWrite, os::Share::DenyNone), 0);
  ASSERT_EQ(dying.lock(qn::mdx::MdxFile::kUpdateLock, 1), 0);
  std::thread exits([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(dying.close(), 0);
  });
  std::vector<std::string> seen;
  for (holder.First(); !holder.Eof(); holder.Next()) seen.push_back(holder.FieldByName("NAME").AsString());
  exits.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"adams", "Jones", "smith", "zed"}));
  EXPECT_EQ(status.progress, std::vector<std::string>{"Repairing the index of " + qn::Area()->fileName});
  EXPECT_FALSE(qn::IndexUnfinished(mdx));
}

// A writer that died inside its update may leave its mark where nobody has noticed the death
// (a live reader's count hid the dead one's, or whoever saw it has not repaired yet), and its
// update lock may outlive it for a moment. Whoever meets the mark next, inside a bracket of
// the shared table, repairs the index and goes on: the next post that changes a key, or the
// next walk once another writer's update tells the reader to re-read the file.
TEST_F(FileDataSetTest, AMarkNobodyNoticedIsRepairedByWhoeverMeetsItNext) {
  enum class Meets { Post, WalkAfterOthersUpdate };
  for (const Meets meets : {Meets::Post, Meets::WalkAfterOthersUpdate}) {
    for (const bool lockOutlivesIt : {false, true}) {
      const std::string folder = "unnoticed" + std::to_string(static_cast<int>(meets)) + std::to_string(lockOutlivesIt);
      SCOPED_TRACE(folder);
      const std::string path = people(folder);
      const std::string mdx = qn::ForceExt(path, "MDX");
      qn::TQnDbf user("TblPeople");
      open(user, path, TCreateIndexType::ciNotFound);
      {
        std::fstream file(mdx, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(qn::mdx::kUpdateMarkAt));
        file.write(reinterpret_cast<const char*>(qn::mdx::kUpdateMark.data()), qn::mdx::kUpdateMark.size());
      }
      if (meets == Meets::WalkAfterOthersUpdate) {
        // Another writer's update before the death: the semaphore's counter moved on.
        std::fstream semaphore(qn::SemaphoreFileName(path), std::ios::in | std::ios::out | std::ios::binary);
        semaphore.seekg(2);
        const int counter = semaphore.get();
        semaphore.seekp(2);
        semaphore.put(static_cast<char>(counter + 1));
      }
      os::File dying;
      std::thread exits;
      if (lockOutlivesIt) {
        ASSERT_EQ(dying.open(mdx, os::Access::ReadWrite, os::Share::DenyNone), 0);
        ASSERT_EQ(dying.lock(qn::mdx::MdxFile::kUpdateLock, 1), 0);
        exits = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          EXPECT_EQ(dying.close(), 0);
        });
      }
      std::vector<std::string> expected{"adams", "Jones", "smith"};
      if (meets == Meets::Post) {
        user.Append();
        user.FieldByName("NAME").SetAsString("baker");
        EXPECT_NO_THROW(user.Post());
        expected.insert(expected.begin() + 1, "baker");
      }
      std::vector<std::string> seen;
      EXPECT_NO_THROW(for (user.First(); !user.Eof(); user.Next()) seen.push_back(user.FieldByName("NAME").AsString()));
      if (exits.joinable()) exits.join();
      EXPECT_EQ(seen, expected);
      EXPECT_FALSE(qn::IndexUnfinished(mdx));
      EXPECT_TRUE(user.Find("ADAMS"));
    }
  }
}

// A writer that died in its bracket leaves its count, and a live reader's count beside it
// hides it: a reader entering then sees counts that someone present holds. It asks the
// index itself, finds the dead writer's mark and repairs once the live reader has left.
TEST_F(FileDataSetTest, ADeadWritersCountHiddenByALiveReadersIsStillRepaired) {
  if (testing_support::childRole() == "reader") {
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string &path = args.at(0), &ready = args.at(1);
    qn::TQnDbf reader("TblPeople");
    open(reader, path, TCreateIndexType::ciNotFound);
    {
      qn::ReadRun run(reader.AreaNumber());
      std::ofstream(ready) << "counted";
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    reader.Close();
    std::_Exit(0);
  }
  const std::string path = people("hidden");
  const std::string mdx = qn::ForceExt(path, "MDX");
  const std::string ready = (dir.path() / "reader.ready").string();
  qn::TQnDbf user("TblPeople");
  open(user, path, TCreateIndexType::ciNotFound);
  const int child = testing_support::startChild(
      "FileDataSetTest.ADeadWritersCountHiddenByALiveReadersIsStillRepaired", "reader", {path, ready});
  for (int tries = 0; tries < 10'000 && !std::filesystem::exists(ready); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(std::filesystem::exists(ready));
  {  // the writer that died: its mark in the index, its count beside the reader's
    std::fstream file(mdx, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(qn::mdx::kUpdateMarkAt));
    file.write(reinterpret_cast<const char*>(qn::mdx::kUpdateMark.data()), qn::mdx::kUpdateMark.size());
    std::fstream semaphore(qn::SemaphoreFileName(path), std::ios::in | std::ios::out | std::ios::binary);
    semaphore.seekg(1);
    const int readers = semaphore.get();
    semaphore.seekp(1);
    semaphore.put(static_cast<char>(readers + 1));
  }
  status.progress.clear();
  std::vector<std::string> seen;
  for (user.First(); !user.Eof(); user.Next()) seen.push_back(user.FieldByName("NAME").AsString());
  EXPECT_EQ(testing_support::waitChild(child), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"adams", "Jones", "smith"}));
  EXPECT_FALSE(qn::IndexUnfinished(mdx));
  EXPECT_EQ(status.progress, std::vector<std::string>{"Repairing the index of " + qn::Area()->fileName});
}

// A post that changes no key (the name's case, under a tag on UPPER(NAME)) leaves the index
// file as it was, byte for byte and in its time stamp: nothing for its sync to flush. A
// writer killed in the middle of such a post leaves no mark behind. A post that moves a
// key does write it.
TEST_F(FileDataSetTest, APostThatChangesNoKeyLeavesTheIndexUntouched) {
  const std::string path = people("keep");
  const std::string mdx = qn::ForceExt(path, "MDX");
  const auto bytes = [&] {
    std::ifstream in(mdx, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    // Its close puts the newly built index on disk and clears the mark that says it waits.
    qn::TQnDbf settler("TblPeople");
    open(settler, path, TCreateIndexType::ciNotFound);
  }
  qn::TQnDbf holder("TblPeople"), writer("TblPeople");
  open(holder, path, TCreateIndexType::ciNotFound);
  open(writer, path, TCreateIndexType::ciNotFound);
  const std::string before = bytes();
  const auto stamp = std::filesystem::last_write_time(mdx);
  const auto post = [&](const std::string& from, const std::string& to) {
    ASSERT_TRUE(writer.Find(from));
    writer.Edit();
    writer.FieldByName("NAME").SetAsString(to);
    writer.Post();
  };
  post("SMITH", "SMITH");
  post("JONES", "jones");
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(std::filesystem::last_write_time(mdx), stamp);
  ASSERT_TRUE(writer.Find("JONES"));
  EXPECT_EQ(writer.FieldByName("NAME").AsString(), "jones");

  writer.Close();
  const int child = testing_support::startChild(
      "FileDataSetTest.AnIndexUpdateThatNeverFinishedIsNoticedAndRebuilt", "torn", {path, "keep"});
  ASSERT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
  EXPECT_FALSE(qn::IndexUnfinished(mdx));
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(std::filesystem::last_write_time(mdx), stamp);
  status.warnings.clear();
  builds = 0;
  open(writer, path, TCreateIndexType::ciNotFound);
  EXPECT_EQ(builds, 0);
  EXPECT_TRUE(status.warnings.empty());
  std::vector<std::string> names;
  for (writer.First(); !writer.Eof(); writer.Next()) names.push_back(writer.FieldByName("NAME").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"adams", "jones", "SMITH"}));

  post("ADAMS", "brown");
  EXPECT_NE(bytes(), before) << "a key that moves is written";
  EXPECT_FALSE(qn::IndexUnfinished(mdx));
}

// Whoever opens while another program builds the index waits for the build, with a status
// window, and then opens with the new index.
TEST_F(FileDataSetTest, AnOpenDuringAnotherProgramsIndexBuildWaitsForIt) {
  if (testing_support::childRole() == "builder") {
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string &path = args.at(0), &started = args.at(1);
    // A slow build: each of its hundred steps takes a while, the first says it began.
    struct Slow : qn::ProgressWindow {
      explicit Slow(std::string s) : signal(std::move(s)) {}
      void Step() override {
        if (!signal.empty()) std::ofstream(std::exchange(signal, "")) << "building";
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
      }
      std::string signal;
    };
    qn::StatusCallbacks callbacks;
    callbacks.progress = [&](const std::string&) { return std::make_unique<Slow>(started); };
    qn::SetStatusCallbacks(callbacks);
    qn::TQnDbf dbf("TblPeople");
    open(dbf, path, TCreateIndexType::ciNotFound);
    std::_Exit(qn::MdxName().empty() ? 1 : 0);
  }
  const std::string path = people("building");
  const std::string started = dir.file("started");
  const int child = testing_support::startChild("FileDataSetTest.AnOpenDuringAnotherProgramsIndexBuildWaitsForIt",
                                                "builder", {path, started});
  while (!std::filesystem::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  qn::TQnDbf dbf("TblPeople");
  EXPECT_NO_THROW(open(dbf, path, TCreateIndexType::ciNotFound));
  EXPECT_EQ(testing_support::waitChild(child), 0);
  ASSERT_TRUE(dbf.Active());
  qn::Select(dbf.AreaNumber());
  EXPECT_NE(qn::MdxName(), "");
  EXPECT_EQ(builds, 0) << "the other program's index is used";
  EXPECT_TRUE(status.warnings.empty());
  ASSERT_FALSE(status.progress.empty());
  EXPECT_EQ(status.progress[0].rfind("Waiting for the index of ", 0), 0u) << status.progress[0];
  dbf.First();
  EXPECT_EQ(dbf.FieldByName("NAME").AsString(), "adams");
}

}  // namespace
