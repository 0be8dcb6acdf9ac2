/*
 * Tests os::File against a real scratch file: positioned reads and writes, open errors, share
 * modes, byte-range locks within one process and across forked children, whether an open file is
 * still named by its path, unnamed scratch files, gathered writes, space taken ahead, and the boot
 * id. FileTest's SetUp writes ten digits into DATA.DBF through a File that goes out of scope
 * before each test body runs, so every test starts from the same bytes with no other open.
 * Cross-process checks go through inChild, where the child's exit status carries the code the
 * child saw. FullDiskFileTest runs on a 1 MB tmpfs of its own and skips where mounting is refused.
 */
#include "platform/os/file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/os/errors.h"
#include "tests/file_bytes.h"
#include "tests/scratch_dir.h"

namespace os {
namespace {

constexpr std::uint64_t kRecordLocks = 0x40000000;  // where the engine's record locks start

// Runs `body` in a forked child and returns what it returned (its exit status). The child
// opens its own Files: the descriptors it inherits share the parent's locks.
int inChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // The child leaves through _exit, so it runs no exit handlers or test teardown copied from the
  // parent; only the low 8 bits of body's result reach the parent through WEXITSTATUS.
  if (pid == 0) ::_exit(body());
  int status = 0;
  // A failed fork or wait answers -1, which no test expects, so the expectation fails instead of
  // hanging or passing.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  // A child killed by a signal answers 128 plus the signal number, e.g. 137 for signal 9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class FileTest : public ::testing::Test {
 protected:
  // seed is created Exclusive, but it is released when it leaves scope, so tests can open the file
  // in any share mode afterwards.
  void SetUp() override {
    File seed;
    ASSERT_EQ(seed.create(path, Share::Exclusive), 0);
    ASSERT_EQ(seed.writeAt(0, testing_support::TextBytes("0123456789")), 0);
  }

  // The result of one open and one lock attempt by another process.
  int childLock(std::uint64_t offset, std::uint64_t length, bool exclusive = true) {
    // Capturing by reference is fine here: after fork the child reads path, offset and length from
    // its own copy of the parent's memory.
    return inChild([&] {
      File other;
      // An open failure is reported as 100 plus its code, so it is not mistaken for a lock result.
      if (int error = other.open(path, Access::ReadWrite, Share::DenyNone)) return 100 + error;
      return other.lock(offset, length, exclusive);
    });
  }
  int childOpen(Access access, Share share) {
    // The child's descriptor goes away when the child process exits.
    return inChild([&] { return File().open(path, access, share); });
  }
  // Reads at most 64 bytes through a fresh DenyNone open, enough for the ten seed bytes; any
  // failure yields "<unreadable>", so a comparison fails visibly instead of matching an empty
  // file.
  std::string contents() {
    File reader;
    std::vector<std::uint8_t> data(64);
    std::size_t got = 0;
    if (reader.open(path, Access::ReadOnly, Share::DenyNone) != 0 ||
        reader.readAt(0, data, got) != 0)
      return "<unreadable>";
    return std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(got));
  }

  testing_support::ScratchDir dir;
  std::filesystem::path path = dir.path() / "DATA.DBF";
};

TEST_F(FileTest, PositionedReadsAndWrites) {
  File file;
  ASSERT_EQ(file.open(path, Access::ReadWrite, Share::DenyNone), 0);
  EXPECT_EQ(file.writeAt(12, testing_support::TextBytes("ab")), 0);  // past the end: the gap reads as zeros
  std::uint64_t size = 0;
  EXPECT_EQ(file.size(size), 0);
  // Two bytes written at offset 12 stretch the ten-byte file to 14.
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(file.sync(), 0);

  std::vector<std::uint8_t> data(20, 0xEE);
  std::size_t got = 0;
  // Asking for 20 bytes from offset 8 gets the 6 bytes 8 to 13: "89", the zero gap bytes at 10 and
  // 11, then "ab".
  EXPECT_EQ(file.readAt(8, data, got), 0);
  ASSERT_EQ(got, 6u);  // short at the end of the file
  EXPECT_EQ(std::string(data.begin(), data.begin() + 6), std::string("89\0\0ab", 6));
  // A read that starts past the end is not an error; it just yields zero bytes.
  EXPECT_EQ(file.readAt(100, data, got), 0);
  EXPECT_EQ(got, 0u);

  EXPECT_EQ(file.truncate(4), 0);
  EXPECT_EQ(file.size(size), 0);
  EXPECT_EQ(size, 4u);
}

TEST_F(FileTest, OpenErrors) {
  File file;
  EXPECT_EQ(file.open(dir.path() / "MISSING.DBF", Access::ReadWrite, Share::DenyNone),
            kFileNotFound);
  // A missing parent folder also maps to kFileNotFound.
  EXPECT_EQ(file.open(dir.path() / "NO" / "DATA.DBF", Access::ReadOnly, Share::DenyNone),
            kFileNotFound);
  // Opening a directory for read-write answers kAccessDenied.
  EXPECT_EQ(file.open(dir.path(), Access::ReadWrite, Share::DenyNone), kAccessDenied);
  EXPECT_FALSE(file.isOpen());
  std::size_t got = 0;
  std::vector<std::uint8_t> data(4);
  // Every failed open above leaves the File closed, so calls that need a descriptor answer
  // kInvalidHandle.
  EXPECT_EQ(file.readAt(0, data, got), kInvalidHandle);
  EXPECT_EQ(file.lock(0, 1), kInvalidHandle);
}

TEST_F(FileTest, ReadOnlyFileRefusesWritesAndExclusiveLocks) {
  File file;
  ASSERT_EQ(file.open(path, Access::ReadOnly, Share::DenyNone), 0);
  EXPECT_EQ(file.writeAt(0, testing_support::TextBytes("x")), kAccessDenied);
  EXPECT_EQ(file.truncate(0), kAccessDenied);
  // An exclusive lock is refused on a read-only open, while a shared one is granted.
  EXPECT_EQ(file.lock(kRecordLocks, 1, true), kAccessDenied);
  EXPECT_EQ(file.lock(kRecordLocks, 1, false), 0);
  // The refused write and truncate left the seed bytes as they were.
  EXPECT_EQ(contents(), "0123456789");
}

// Two Files of one process conflict exactly as two processes would.
TEST_F(FileTest, LocksExcludeOtherFilesOfThisProcess) {
  File a, b;
  ASSERT_EQ(a.open(path, Access::ReadWrite, Share::DenyNone), 0);
  ASSERT_EQ(b.open(path, Access::ReadWrite, Share::DenyNone), 0);

  ASSERT_EQ(a.lock(kRecordLocks + 5, 1), 0);
  EXPECT_EQ(a.lock(kRecordLocks + 5, 1), 0);  // a holder may lock its own range again
  EXPECT_EQ(b.lock(kRecordLocks + 5, 1), kLockViolation);
  // A shared request also fails against another File's exclusive lock.
  EXPECT_EQ(b.lock(kRecordLocks + 5, 1, false), kLockViolation);
  // Ten bytes from kRecordLocks include the byte at +5 that a holds.
  EXPECT_EQ(b.lock(kRecordLocks, 10), kLockViolation);  // overlapping
  EXPECT_EQ(b.lock(kRecordLocks + 6, 1), 0);            // adjacent

  EXPECT_EQ(a.lock(0, 1, false), 0);
  EXPECT_EQ(b.lock(0, 1, false), 0);  // shared locks share
  // b holds a shared lock on byte 0 as well, yet cannot take it exclusively while a's shared lock
  // stands.
  EXPECT_EQ(b.lock(0, 1, true), kLockViolation);

  ASSERT_EQ(a.unlock(kRecordLocks + 5, 1), 0);
  EXPECT_EQ(b.lock(kRecordLocks + 5, 1), 0);
}

TEST_F(FileTest, LocksExcludeOtherProcesses) {
  File file;
  ASSERT_EQ(file.open(path, Access::ReadWrite, Share::DenyNone), 0);
  // Holds the bytes at +7, +8 and +9.
  ASSERT_EQ(file.lock(kRecordLocks + 7, 3), 0);
  EXPECT_EQ(childLock(kRecordLocks + 9, 1), kLockViolation);
  EXPECT_EQ(childLock(kRecordLocks + 9, 1, false), kLockViolation);
  // +10 is the first byte past the three held.
  EXPECT_EQ(childLock(kRecordLocks + 10, 1), 0);
  ASSERT_EQ(file.unlock(kRecordLocks + 7, 3), 0);
  EXPECT_EQ(childLock(kRecordLocks + 9, 1), 0);
}

TEST_F(FileTest, ClosingOneFileKeepsAnothersLocks) {
  File holder;
  ASSERT_EQ(holder.open(path, Access::ReadWrite, Share::DenyNone), 0);
  ASSERT_EQ(holder.lock(kRecordLocks + 1, 1), 0);
  {
    File other;
    ASSERT_EQ(other.open(path, Access::ReadWrite, Share::DenyNone), 0);
    ASSERT_EQ(other.lock(kRecordLocks + 2, 1), 0);
    EXPECT_EQ(other.close(), 0);
  }
  File third;
  ASSERT_EQ(third.open(path, Access::ReadWrite, Share::DenyNone), 0);
  EXPECT_EQ(third.lock(kRecordLocks + 1, 1), kLockViolation);
  EXPECT_EQ(third.lock(kRecordLocks + 2, 1), 0);  // the closed File's lock went with it
  // The holder's lock is seen from another process as well.
  EXPECT_EQ(childLock(kRecordLocks + 1, 1), kLockViolation);

  File moved = std::move(holder);  // locks belong to the descriptor, which moves along
  EXPECT_FALSE(holder.isOpen());
  EXPECT_EQ(third.lock(kRecordLocks + 1, 1), kLockViolation);
  // Closing the File that received the descriptor releases the lock first taken through holder.
  moved.close();
  EXPECT_EQ(third.lock(kRecordLocks + 1, 1), 0);
}

TEST_F(FileTest, LockRanges) {
  File a, b;
  ASSERT_EQ(a.open(path, Access::ReadWrite, Share::DenyNone), 0);
  ASSERT_EQ(b.open(path, Access::ReadWrite, Share::DenyNone), 0);
  // The offset 2^61 shows 64-bit offsets work; a holds 0x1000 bytes from there, so +0xFFF is the
  // last byte held and +0x1000 the first free.
  const std::uint64_t high = std::uint64_t{1} << 61;
  ASSERT_EQ(a.lock(high, 0x1000), 0);
  EXPECT_EQ(b.lock(high + 0xFFF, 1), kLockViolation);
  EXPECT_EQ(b.lock(high + 0x1000, 1), 0);
  // The byte just below kShareByte is still an ordinary record byte.
  EXPECT_EQ(a.lock(kShareByte - 1, 1), 0);

  // A record lock must never touch the share byte: unlocking it would drop the share mode.
  EXPECT_EQ(a.lock(kShareByte, 1), kInvalidParameter);
  // Two bytes from kShareByte - 1 reach kShareByte itself.
  EXPECT_EQ(a.lock(kShareByte - 1, 2), kInvalidParameter);
  // Its end, 1 + (2^64 - 1), overflows 64 bits, and the range is refused instead of wrapping.
  EXPECT_EQ(a.lock(1, ~std::uint64_t{0}), kInvalidParameter);
  // Unlocks are checked the same way: kShareByte + 1 bytes from 0 include the share byte.
  EXPECT_EQ(a.unlock(0, kShareByte + 1), kInvalidParameter);
  // A zero-length range is refused.
  EXPECT_EQ(a.lock(kRecordLocks, 0), kInvalidParameter);
  // a's open alone makes this true; the HeldByOthers test shows no lock is needed.
  EXPECT_TRUE(b.heldByOthers());
}

TEST_F(FileTest, ExclusiveOpenNeedsTheFileToItself) {
  File shared;
  ASSERT_EQ(shared.open(path, Access::ReadOnly, Share::DenyNone), 0);
  File exclusive;
  // An exclusive open is refused while any other open exists, in this process or another,
  // read-write or read-only.
  EXPECT_EQ(exclusive.open(path, Access::ReadWrite, Share::Exclusive), kSharingViolation);
  EXPECT_FALSE(exclusive.isOpen());
  EXPECT_EQ(childOpen(Access::ReadWrite, Share::Exclusive), kSharingViolation);
  EXPECT_EQ(childOpen(Access::ReadOnly, Share::Exclusive), kSharingViolation);
  // DenyNone opens still coexist with a DenyNone open.
  EXPECT_EQ(childOpen(Access::ReadWrite, Share::DenyNone), 0);

  ASSERT_EQ(shared.close(), 0);
  ASSERT_EQ(exclusive.open(path, Access::ReadWrite, Share::Exclusive), 0);
  // Once exclusive holds the file, even a read-only DenyNone open in the same process is refused.
  EXPECT_EQ(File().open(path, Access::ReadOnly, Share::DenyNone), kSharingViolation);
  EXPECT_EQ(childOpen(Access::ReadOnly, Share::DenyNone), kSharingViolation);
  // The exclusive holder is alone, so nobody else holds the file.
  EXPECT_FALSE(exclusive.heldByOthers());

  ASSERT_EQ(exclusive.close(), 0);
  EXPECT_EQ(childOpen(Access::ReadWrite, Share::Exclusive), 0);

  // A read-only descriptor cannot hold the share byte exclusively: such an open is checked
  // but then held shared.
  ASSERT_EQ(exclusive.open(path, Access::ReadOnly, Share::Exclusive), 0);
  EXPECT_EQ(childOpen(Access::ReadWrite, Share::DenyNone), 0);
}

TEST_F(FileTest, StillNamedUntilItsPathIsRemovedOrReplaced) {
  File file;
  ASSERT_EQ(file.open(path, Access::ReadWrite, Share::Exclusive), 0);
  EXPECT_TRUE(file.stillNamed());
  const std::filesystem::path moved = path.string() + ".moved";
  std::filesystem::rename(path, moved);
  // Once the path is renamed away, the open file no longer has that name.
  EXPECT_FALSE(file.stillNamed()) << "its path names nothing";
  std::ofstream(path) << "another";
  // A different file at the same path does not count, so the check tells this file apart from
  // whatever the path now names instead of only testing that the path exists.
  EXPECT_FALSE(file.stillNamed()) << "its path names another file";
  std::filesystem::remove(path);
  std::filesystem::rename(moved, path);
  // Renamed back, the same file is named again.
  EXPECT_TRUE(file.stillNamed());
  std::filesystem::remove(path);
  EXPECT_FALSE(file.stillNamed()) << "removed while open";
  // A File that was never opened is never named.
  EXPECT_FALSE(File().stillNamed());
}

TEST_F(FileTest, AnUnnamedFileLeavesNothingInItsFolder) {
  const auto entries = [&] {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = entries();
  {
    File scratch;
    ASSERT_EQ(scratch.createUnnamed(dir.path()), 0);
    // The listing is unchanged, yet the descriptor reads and writes like any file.
    EXPECT_EQ(entries(), before) << "it has no name while open";
    ASSERT_EQ(scratch.writeAt(3, testing_support::TextBytes("abc")), 0);
    std::vector<std::uint8_t> data(8);
    std::size_t got = 0;
    ASSERT_EQ(scratch.readAt(0, data, got), 0);
    // "abc" written at 3 leaves three zero bytes ahead of it, so 6 of the 8 bytes asked for come
    // back.
    EXPECT_EQ(std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(got)), std::string("\0\0\0abc", 6));
  }
  // Closing leaves nothing behind either.
  EXPECT_EQ(entries(), before);
  // A folder that does not exist gives a nonzero error.
  EXPECT_NE(File().createUnnamed(dir.path() / "no such folder"), 0);
}

TEST_F(FileTest, CreateNeverTruncatesAFileOthersHold) {
  File holder;
  ASSERT_EQ(holder.open(path, Access::ReadOnly, Share::DenyNone), 0);
  File created;
  // While another open exists, create refuses with kSharingViolation instead of emptying the file.
  EXPECT_EQ(created.create(path, Share::DenyNone), kSharingViolation);
  EXPECT_FALSE(created.isOpen());
  EXPECT_EQ(inChild([&] { return File().create(path, Share::Exclusive); }), kSharingViolation);
  EXPECT_EQ(contents(), "0123456789");

  ASSERT_EQ(holder.close(), 0);
  // With no other open, create empties the file.
  ASSERT_EQ(created.create(path, Share::DenyNone), 0);
  EXPECT_EQ(contents(), "");
  EXPECT_EQ(childOpen(Access::ReadWrite, Share::DenyNone), 0);  // created shared, stays shared
}

TEST_F(FileTest, HeldByOthers) {
  File a;
  ASSERT_EQ(a.open(path, Access::ReadWrite, Share::DenyNone), 0);
  // a is the only open so far.
  EXPECT_FALSE(a.heldByOthers());
  const auto childSees = [&](Access access) {
    return inChild([&] {
      File other;
      // 2 marks a failed open, apart from the 0 and 1 answers.
      if (other.open(path, access, Share::DenyNone) != 0) return 2;
      return other.heldByOthers() ? 1 : 0;
    });
  };
  EXPECT_EQ(childSees(Access::ReadWrite), 1);
  EXPECT_EQ(childSees(Access::ReadOnly), 1);
  {
    File reader;
    ASSERT_EQ(reader.open(path, Access::ReadOnly, Share::DenyNone), 0);
    EXPECT_TRUE(a.heldByOthers());
    EXPECT_TRUE(reader.heldByOthers());
    // truncate is refused while another open exists.
    EXPECT_EQ(a.truncate(0), kSharingViolation);
    EXPECT_EQ(a.open(path, Access::ReadWrite, Share::DenyNone), 0);  // reopening keeps a valid
    EXPECT_TRUE(reader.heldByOthers());
    ASSERT_EQ(a.close(), 0);
    // With a closed, the reader is alone again, and the seed bytes were never cut.
    EXPECT_FALSE(reader.heldByOthers());
  }
  EXPECT_EQ(contents(), "0123456789");
}

TEST(BootIdTest, IsTheSystemsBootIdReadAsBytes) {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string text;
  if (!std::getline(in, text)) GTEST_SKIP() << "the system does not tell its boot id";
  std::string printed;
  // The dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 lowercase hex grouping of the
  // kernel's text.
  for (std::size_t i = 0; i < bootId().size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) printed += '-';
    static const char hex[] = "0123456789abcdef";
    printed += {hex[bootId()[i] >> 4], hex[bootId()[i] & 15]};
  }
  EXPECT_EQ(printed, text);
}

TEST_F(FileTest, GatheredWritesPutTheirPiecesOneAfterAnother) {
  // More pieces than one system call takes, some of them empty.
  std::vector<std::string> texts;
  // kMaxPieces + 300 pieces need more than one system call; pieces where i % 7 == 3 are empty and
  // the rest are single digits.
  for (std::size_t i = 0; i < File::kMaxPieces + 300; ++i) texts.push_back(i % 7 == 3 ? "" : std::to_string(i % 10));
  std::vector<std::span<const std::uint8_t>> pieces;
  std::string joined;
  for (const std::string& text : texts) pieces.push_back(testing_support::TextBytes(text)), joined += text;
  File file;
  ASSERT_EQ(file.open(path, Access::ReadWrite, Share::DenyNone), 0);
  // Written from offset 3, the pieces follow the untouched "012" with no gaps left by the empty
  // ones.
  ASSERT_EQ(file.writeAt(3, pieces), 0);
  std::vector<std::uint8_t> data(joined.size() + 10);
  std::size_t got = 0;
  ASSERT_EQ(file.readAt(0, data, got), 0);
  EXPECT_EQ(std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(got)), "012" + joined);

  File reader;
  ASSERT_EQ(reader.open(path, Access::ReadOnly, Share::DenyNone), 0);
  // A read-only open refuses a gathered write too, and the unchanged length read back shows
  // nothing was written.
  EXPECT_EQ(reader.writeAt(0, pieces), kAccessDenied);
  EXPECT_EQ(reader.readAt(0, data, got), 0);
  EXPECT_EQ(got, joined.size() + 3);
}

TEST_F(FileTest, ClosingAFileHeldAloneGivesBackTheSpaceTakenAhead) {
  const auto allocated = [&] {
    struct stat info {};
    // st_blocks counts 512-byte units, whatever the file system's block size.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
  };
  File file;
  ASSERT_EQ(file.open(path, Access::ReadWrite, Share::Exclusive), 0);
  // Even a 100-byte span at offset 10 takes at least kReserveAheadLeast bytes of disk.
  ASSERT_EQ(file.reserveAhead(10, 100), 0);
  EXPECT_GE(allocated(), File::kReserveAheadLeast);
  ASSERT_EQ(file.close(), 0);
  // Closing the only open gives back the unused part, while the ten seed bytes stay.
  EXPECT_LT(allocated(), File::kReserveAheadLeast);
  EXPECT_EQ(contents(), "0123456789");
}

// Space taken ahead on a 1 MB disk of its own, which another open then fills. Where mounting
// is not allowed the tests skip.
class FullDiskFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(disk);
    // Mounting needs privilege; where it is refused, the test skips and TearDown unmounts nothing
    // because mounted_ stays false.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    mounted_ = true;
    // Created and released at once, then opened twice: ours and theirs are separate opens of one
    // file.
    ASSERT_EQ(File().create(path, Share::DenyNone), 0);
    ASSERT_EQ(ours.open(path, Access::ReadWrite, Share::DenyNone), 0);
    ASSERT_EQ(theirs.open(path, Access::ReadWrite, Share::DenyNone), 0);
  }
  void TearDown() override {
    ours.close();
    theirs.close();
    // MNT_DETACH detaches the mount even if something still uses it.
    if (mounted_) ::umount2(disk.c_str(), MNT_DETACH);
  }
  // Writes through `file` from `offset` until the disk refuses; answers the file's size.
  static std::uint64_t fill(File& file, std::uint64_t offset) {
    const std::vector<std::uint8_t> chunk(4096, 'x');
    while (file.writeAt(offset, chunk) == 0) offset += chunk.size();
    std::uint64_t size = 0;
    file.size(size);
    return size;
  }
  std::uint64_t size() {
    std::uint64_t bytes = 0;
    ours.size(bytes);
    return bytes;
  }

  testing_support::ScratchDir dir;
  std::filesystem::path disk = dir.path() / "disk";
  std::filesystem::path path = disk / "T.MDX";
  File ours;
  File theirs;  // another open: another process as far as space and locks go

 private:
  bool mounted_ = false;
};

TEST_F(FullDiskFileTest, SpaceTakenAheadHoldsUntilOthersAppendPastIt) {
  ASSERT_EQ(ours.reserveAhead(0, 100), 0);
  // theirs fills the disk from twice kReserveAheadLeast while ours keeps the space it took from 0;
  // end is where the file stopped growing.
  const std::uint64_t end = fill(theirs, 2 * File::kReserveAheadLeast);
  // Inside the span taken, a write needs no more space.
  EXPECT_EQ(ours.reserveAhead(0, 4096), 0);
  EXPECT_EQ(ours.writeAt(0, std::vector<std::uint8_t>(4096, 'o')), 0);
  // Beyond it the space is asked for anew, and refused with nothing written.
  EXPECT_EQ(ours.reserveAhead(end, 100), kDiskFull);
  const std::vector<std::uint8_t> record(100, 'r');
  const std::array<std::span<const std::uint8_t>, 2> pieces{std::span(record), std::span(record)};
  // The two 100-byte pieces at end fail together with kDiskFull.
  EXPECT_EQ(ours.writeAt(end, pieces), kDiskFull);
  // The size is still end, so the refused gathered write extended nothing.
  EXPECT_EQ(size(), end);
}

TEST_F(FullDiskFileTest, ACutGivesBackTheSpaceTakenAheadAndASmallDiskGetsTheSpanAlone) {
  ASSERT_EQ(ours.reserveAhead(0, 100), 0);
  // Cutting back to 0 returns the space taken ahead, so theirs can fill the disk from
  // kReserveAheadMost.
  ASSERT_EQ(ours.cutBack(0), 0);
  const std::uint64_t end = fill(theirs, File::kReserveAheadMost);
  // With the disk full nothing more can be taken.
  EXPECT_EQ(ours.reserveAhead(0, 100), kDiskFull);
  // Room for a few pages but not for a step ahead: the span alone is taken.
  ASSERT_EQ(theirs.cutBack(end - 4 * 4096), 0);
  EXPECT_EQ(ours.reserveAhead(0, 2 * 4096), 0);
  // Past the two pages taken, a span of kReserveAheadLeast bytes does not fit.
  EXPECT_EQ(ours.reserveAhead(2 * 4096, File::kReserveAheadLeast), kDiskFull);
  EXPECT_EQ(ours.writeAt(0, std::vector<std::uint8_t>(2 * 4096, 'o')), 0);
}

}  // namespace
}  // namespace os
