#include "platform/os/shared_head.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/os/errors.h"
#include "tests/file_bytes.h"
#include "tests/scratch_dir.h"

namespace os {
namespace {

class SharedHeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    File seed;
    ASSERT_EQ(seed.create(path, Share::Exclusive), 0);
    ASSERT_EQ(seed.writeAt(0, testing_support::TextBytes("0123456789")), 0);
  }

  testing_support::ScratchDir dir;
  std::filesystem::path path = dir.path() / "T.@S@";
};

// What one process writes through its head, another reads through the file, even after the
// writer was killed without an unmap or a sync; and a write through the file shows in the head.
TEST_F(SharedHeadTest, WritesAreTheFilesForEveryProcess) {
  File file;
  ASSERT_EQ(file.open(path, Access::ReadWrite, Share::DenyNone), 0);
  SharedHead head;
  ASSERT_EQ(head.map(file, 8), 0);

  const pid_t child = ::fork();
  if (child == 0) {
    File own;
    SharedHead childHead;
    if (own.open(path, Access::ReadWrite, Share::DenyNone) != 0 || childHead.map(own, 8) != 0) ::_exit(1);
    if (childHead.write(own, 2, testing_support::TextBytes("ab")) != 0) ::_exit(2);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(testing_support::ReadWholeFile(path), "01ab456789");
  std::array<std::uint8_t, 4> seen{};
  std::size_t got = 0;
  ASSERT_EQ(head.read(file, 1, seen, got), 0);
  EXPECT_EQ(std::string(seen.begin(), seen.end()), "1ab4");

  ASSERT_EQ(file.writeAt(6, testing_support::TextBytes("XY")), 0);
  std::array<std::uint8_t, 8> all{};
  ASSERT_EQ(head.read(file, 0, all, got), 0);
  EXPECT_EQ(std::string(all.begin(), all.end()), "01ab45XY");
  ASSERT_EQ(head.write(file, 0, testing_support::TextBytes("Z")), 0);
  EXPECT_EQ(testing_support::ReadWholeFile(path), "Z1ab45XY89");  // past the mapped bytes the file is untouched
}

TEST_F(SharedHeadTest, RefusesAShortFileAndAReadOnlyOpenAndThenGoesThroughTheFile) {
  File file;
  ASSERT_EQ(file.open(path, Access::ReadWrite, Share::DenyNone), 0);
  SharedHead head;
  EXPECT_EQ(head.map(file, 11), kDiskRead);  // longer than the file
  EXPECT_FALSE(head.isMapped());
  File reader;
  ASSERT_EQ(reader.open(path, Access::ReadOnly, Share::DenyNone), 0);
  EXPECT_EQ(head.map(reader, 4), kAccessDenied);
  EXPECT_FALSE(head.isMapped());
  // Unmapped, it reads and writes through the file.
  ASSERT_EQ(head.write(file, 8, testing_support::TextBytes("xy")), 0);
  std::array<std::uint8_t, 3> tail{};
  std::size_t got = 0;
  ASSERT_EQ(head.read(file, 7, tail, got), 0);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "7xy");
  EXPECT_EQ(head.map(file, 10), 0);
  EXPECT_TRUE(head.isMapped());
}

}  // namespace
}  // namespace os
