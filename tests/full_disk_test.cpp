// Writers on a table whose disk fills up: every post that failed for lack of space left the
// table, its memos and its tags as they were, every post that returned is intact, and once
// space returns the table takes posts again. The disk is a 1 MB tmpfs the test mounts; where
// mounting is not allowed the test says it skipped.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include "engine/dataset/dataset_testing.h"
#include "engine/dataset/qn_table.h"
#include "engine/storage/memo_file.h"
#include "engine/storage/memo_testing.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/os/paths.h"
#include "tests/table_writer.h"

namespace {

constexpr int kRefusalsThatMeanFull = 20;

TEST(FullDiskChild, Write) {
  if (testing_support::childRole() != "full-disk") GTEST_SKIP() << "runs only as a child of the full-disk test";
  std::_Exit(testing_support::RunWriterChild(kRefusalsThatMeanFull));
}

class FullDiskTest : public dataset_testing::IndexedDatasetTest {
 protected:
  void TearDown() override {
    qn::CloseAll();
    if (mounted_) ::umount2(disk().c_str(), MNT_DETACH);
    IndexedDatasetTest::TearDown();
  }
  std::string disk() const { return dir.file("disk"); }
  bool mount(const char* options) {
    const unsigned long flags = mounted_ ? MS_REMOUNT : 0;
    mounted_ = ::mount("tmpfs", disk().c_str(), "tmpfs", flags, options) == 0 || mounted_;
    return mounted_;
  }
  // Runs writers `owners` until the disk keeps refusing them, each made `writes` writes (0: no
  // limit) or `seconds` passed; answers what their posts left.
  testing_support::PostedRecords write(std::vector<int> owners, int seconds, int writes = 0) {
    std::vector<int> children;
    for (const int owner : owners)
      children.push_back(testing_support::StartWriterChild("FullDiskChild.Write", "full-disk", disk(), owner,
                                                           dir.file(std::to_string(owner)), seconds, writes));
    for (const int exitStatus : testing_support::waitChildren(children, std::chrono::seconds(seconds + 60)))
      EXPECT_EQ(exitStatus, 0);
    testing_support::PostedRecords posted;
    for (const int owner : owners) {
      const auto run = testing_support::LoadRun(dir.file(std::to_string(owner)));
      posted.insert(run.posted.begin(), run.posted.end());
      refused_ += run.refused;
      returned_ += run.returned;
    }
    return posted;
  }
  // Takes every byte the disk has left.
  void fill() {
    const int fd = ::open((disk() + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'x');
    for (std::size_t size = chunk.size(); size > 0; size /= 2)
      while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
      }
    ::close(fd);
  }
  std::string bytes(const char* file) const {
    std::ifstream in(os::findExisting(std::filesystem::path(disk()) / file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int refused_ = 0, returned_ = 0;

 private:
  bool mounted_ = false;
};

TEST_F(FullDiskTest, WritesThatFailForLackOfSpaceLeaveNothingBehind) {
  std::filesystem::create_directory(disk());
  if (!mount("size=1m")) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  testing_support::CreateWriterTable(disk());
  // The time is only a bound for a disk that never fills: the writers stop on refusals.
  const auto posted = write({1, 2, 3}, 300);
  std::printf("full disk: %zu records posted, %d posts refused\n", posted.size(), refused_);
  EXPECT_GT(refused_, 0) << "the disk never filled";
  EXPECT_GT(posted.size(), 10u);
  testing_support::CheckTable(disk(), posted, dir.file("rebuilt"));

  // Space returns: another writer posts again. A fixed number of writes, far fewer than 3 MB
  // hold, so a fast build does not fill the larger disk too.
  ASSERT_TRUE(mount("size=4m"));
  refused_ = returned_ = 0;
  constexpr int kWrites = 200;
  auto more = write({4}, 300, kWrites);
  EXPECT_EQ(refused_, 0);
  EXPECT_EQ(returned_, kWrites);
  more.insert(posted.begin(), posted.end());
  testing_support::CheckTable(disk(), more, dir.file("rebuilt-again"));
}

// On a full disk a post that moves keys is refused and leaves the table, its memos and its
// index as they were; a post that moves none needs no index space and succeeds.
TEST_F(FullDiskTest, OnAFullDiskOnlyAPostThatMovesAKeyIsRefused) {
  std::filesystem::create_directory(disk());
  if (!mount("size=4m")) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  testing_support::CreateWriterTable(disk());
  const auto posted = write({1}, 300, 200);  // a count, not a time: a fast build would fill the disk
  // A copy of the index keeps no disk space in hand beyond its end.
  const auto index = os::findExisting(std::filesystem::path(disk()) / "load.mdx");
  std::filesystem::copy_file(index, index.string() + ".copy");
  std::filesystem::rename(index.string() + ".copy", index);
  qn::TQnTable table("TblFull");
  testing_support::OpenWriterTable(table, disk());
  table.First();
  while (!table.Eof() && table.RecordDeleted()) table.Next();
  ASSERT_FALSE(table.Eof());
  const long id = table.FieldByName("ID").AsInteger();
  const long version = posted.at(id).version;
  fill();
  const std::string dbf = bytes("load.dbf"), mdx = bytes("load.mdx"), dbt = bytes("load.dbt");

  table.Edit();
  table.FieldByName("VERSION").SetAsInteger(static_cast<int>(version + 1));
  EXPECT_THROW(table.Post(), qn::EQuenError);
  EXPECT_EQ(qn::ErrorCode, 101) << qn::ErrorDetail;
  table.Cancel();
  EXPECT_EQ(bytes("load.dbf"), dbf);
  EXPECT_EQ(bytes("load.mdx"), mdx);
  EXPECT_EQ(bytes("load.dbt"), dbt);

  // The name's case: its tag keys UPPER(NAME). Put back after, for the check of the table.
  const std::string name = table.FieldByName("NAME").AsString();
  for (const std::string& to : {qn::Upper(name), name}) {
    table.Edit();
    table.FieldByName("NAME").SetAsString(to);
    EXPECT_NO_THROW(table.Post());
    EXPECT_EQ(table.FieldByName("NAME").AsString(), to);
    EXPECT_EQ(bytes("load.dbf") == dbf, to == name) << "the post wrote its record";
    EXPECT_EQ(bytes("load.mdx"), mdx);
  }
  table.Close();
  std::filesystem::remove(disk() + "/filler");
  testing_support::CheckTable(disk(), posted, dir.file("rebuilt"));
}

// A note written on a full disk is refused and the memo file keeps its length and its notes: a
// short one by its own write (only a note of 1 KB or more asks the disk's free space first),
// a long one before anything is written.
TEST_F(FullDiskTest, ANoteOnAFullDiskIsRefusedAndTheMemoFileKeepsItsNotes) {
  std::filesystem::create_directory(disk());
  if (!mount("size=1m")) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  const std::string table = disk() + "/notes.dbf";
  memo_testing::createMemoTable(table, qn::memo::Format::DBase4);
  qn::USE(table);
  ASSERT_EQ(qn::ErrorCode, 0) << qn::ErrorDetail;
  // The file then ends on a page of its own: the next note needs a page the disk lacks.
  const std::string first(8192 - 512 - 8, 'f');
  const std::int32_t block = qn::WriteMemo(first);
  ASSERT_NE(block, 0) << qn::ErrorDetail;
  fill();
  const std::size_t length = bytes("notes.dbt").size();
  ASSERT_EQ(length, 8192u);
  const std::pair<std::string, int> cases[] = {{"a short note", 101}, {std::string(2000, 'l'), 1004}};
  for (const auto& [text, code] : cases) {
    EXPECT_EQ(qn::WriteMemo(text), 0);
    EXPECT_EQ(qn::ErrorCode, code) << qn::ErrorDetail;
    EXPECT_EQ(bytes("notes.dbt").size(), length);
    EXPECT_EQ(memo_testing::readMemo(block), first);
  }
}

}  // namespace
