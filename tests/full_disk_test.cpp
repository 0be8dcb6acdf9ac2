// Writers on a table whose disk fills up: every post that failed for lack of space left the
// table, its memos and its tags as they were, every post that returned is intact, and once
// space returns the table takes posts again. The disk is a 1 MB tmpfs the test mounts; where
// mounting is not allowed the test says it skipped.
#include <sys/mount.h>

#include "engine/dataset/dataset_testing.h"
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
  // Runs writers `owners` until the disk keeps refusing them or `seconds` passed; answers
  // what their posts left.
  testing_support::PostedRecords write(std::vector<int> owners, int seconds) {
    std::vector<int> children;
    for (const int owner : owners)
      children.push_back(testing_support::StartWriterChild("FullDiskChild.Write", "full-disk", disk(), owner,
                                                           dir.file(std::to_string(owner)), seconds));
    for (const int exitStatus : testing_support::waitChildren(children, std::chrono::seconds(seconds + 60)))
      EXPECT_EQ(exitStatus, 0);
    testing_support::PostedRecords posted;
    for (const int owner : owners) {
      const auto run = testing_support::LoadRun(dir.file(std::to_string(owner)));
      posted.insert(run.posted.begin(), run.posted.end());
      refused_ += run.refused;
    }
    return posted;
  }
  int refused_ = 0;

 private:
  bool mounted_ = false;
};

TEST_F(FullDiskTest, WritesThatFailForLackOfSpaceLeaveNothingBehind) {
  std::filesystem::create_directory(disk());
  if (!mount("size=1m")) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  testing_support::CreateWriterTable(disk());
  const auto posted = write({1, 2, 3}, 30);
  std::printf("full disk: %zu records posted, %d posts refused\n", posted.size(), refused_);
  EXPECT_GT(refused_, 0) << "the disk never filled";
  EXPECT_GT(posted.size(), 10u);
  testing_support::CheckTable(disk(), posted, dir.file("rebuilt"));

  // Space returns: another writer posts again.
  ASSERT_TRUE(mount("size=4m"));
  refused_ = 0;
  auto more = write({4}, 2);
  EXPECT_EQ(refused_, 0);
  more.insert(posted.begin(), posted.end());
  testing_support::CheckTable(disk(), more, dir.file("rebuilt-again"));
}

}  // namespace
