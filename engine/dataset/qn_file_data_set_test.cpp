#include "engine/dataset/qn_file_data_set.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/dataset/dataset_testing.h"
#include "engine/storage/field_access.h"
#include "engine/storage/file_names.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"

namespace {

using qn::TCreateIndexType;

class FileDataSetTest : public dataset_testing::IndexedDatasetTest {
 protected:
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

}  // namespace
