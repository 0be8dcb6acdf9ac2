/*
 * Each test exercises ReplacingFile and its two helpers on real files in a fresh scratch folder,
 * then checks what is on disk: the target's bytes, its permission bits through stat or lstat, and
 * the number of folder entries. contents reads a file back whole, and entries counts what sits
 * beside the target. A count of 1 after a write shows that the temporary was renamed over the
 * target or removed, not left behind. Every call's result is checked against 0 or a named DOS
 * error from errors.h.
 */
#include "platform/os/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/os/errors.h"
#include "tests/scratch_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  // Binary mode returns the bytes unchanged, so the 200000-byte pattern, zero bytes included,
  // compares exactly.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t entries(const fs::path& folder) {
  // Counts the folder's direct entries only; the tests expect exactly the target (and source),
  // which proves no temporary remains.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplacingFile, NewContentAppearsOnlyAtCommit) {
  testing_support::ScratchDir dir;
  const fs::path target = dir.path() / "Corrindel.ini";
  ASSERT_EQ(replaceFileContents(target, "old"), 0);
  ::chmod(target.c_str(), 0640);

  {
    ReplacingFile file;
    ASSERT_EQ(file.open(target), 0);
    ASSERT_EQ(file.write("new content"), 0);
    // The new bytes are already written, yet the target still reads as before: they live only in
    // the temporary until commit.
    EXPECT_EQ(contents(target), "old");
    ASSERT_EQ(file.commit(), 0);
  }
  EXPECT_EQ(contents(target), "new content");
  EXPECT_EQ(entries(dir.path()), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A new file gets what open() would give it under the umask the program started with, not
// the private mode of its temporary.
TEST(ReplacingFile, ANewFileGetsTheModeOfTheStartingUmask) {
  testing_support::ScratchDir dir;
  // umask returns the previous mask, so setting it and restoring it at once reads the mask without
  // changing it.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const fs::path target = dir.path() / "New.ini";
  ASSERT_EQ(replaceFileContents(target, "text"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // For example, a mask of 022 gives 0666 & ~022 = 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// Only a regular file's read and write bits pass to its replacement: a planted link's target
// lends neither its mode nor set-id bits, and set-id bits of the old file are dropped.
TEST(ReplacingFile, TakesOnlyARegularFilesPermissionBits) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const mode_t usual = 0666 & ~mask;
  struct Case {
    const char* name;
    bool throughLink;
    mode_t before;
    mode_t after;
  };
  // Set-id and sticky bits are cleared and the other permission bits stay, e.g. 04750 gives 0750
  // and 03660 gives 0660; every link case ends with the usual mode, whatever the linked file's
  // mode.
  const Case cases[] = {
      {"regular file", false, 0640, 0640},
      {"set-user-id file", false, 04750, 0750},
      {"set-group-id and sticky file", false, 03660, 0660},
      {"link to a world-writable file", true, 0666, usual},
      {"link to a set-id file", true, 06755, usual},
      {"link to a private file", true, 0600, usual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchDir dir;
    const fs::path target = dir.path() / "glentry.txt";
    const fs::path linked = dir.path() / "elsewhere.txt";
    // In the link cases the old content goes to the other file, and the target becomes a symbolic
    // link to it.
    ASSERT_EQ(replaceFileContents(c.throughLink ? linked : target, "old"), 0);
    ASSERT_EQ(::chmod((c.throughLink ? linked : target).c_str(), c.before), 0);
    if (c.throughLink) fs::create_symlink(linked, target);

    ASSERT_EQ(replaceFileContents(target, "new"), 0);
    struct stat st {};
    // lstat looks at the target entry itself rather than through a link, so it shows that the link
    // was replaced by a regular file.
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_EQ(contents(target), "new");
    if (c.throughLink) {
      // Writing through the link's name never reaches the file the link pointed at.
      EXPECT_EQ(contents(linked), "old");
    }
  }
}

TEST(ReplacingFile, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
  testing_support::ScratchDir dir;
  const fs::path target = dir.path() / "Remote.txt";
  ASSERT_EQ(replaceFileContents(target, "kept"), 0);
  {
    ReplacingFile file;
    ASSERT_EQ(file.open(target), 0);
    // The scope ends without commit(), so the destructor has to remove the temporary.
    ASSERT_EQ(file.write("half of it"), 0);
  }
  EXPECT_EQ(contents(target), "kept");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplacingFile, FolderThatDoesNotExistIsAnError) {
  testing_support::ScratchDir dir;
  ReplacingFile file;
  // A missing folder fails open(); afterwards no file is open, so write and commit report
  // kInvalidHandle.
  EXPECT_EQ(file.open(dir.path() / "missing" / "x.txt"), kFileNotFound);
  EXPECT_EQ(file.write("x"), kInvalidHandle);
  EXPECT_EQ(file.commit(), kInvalidHandle);
}

TEST(CopyFileReplacing, CopiesAndRefusesToCopyAFileOntoItself) {
  testing_support::ScratchDir dir;
  const fs::path source = dir.path() / "Staff.dbf";
  const fs::path target = dir.path() / "Copy.dbf";
  std::string big(200000, '\0');
  // i * 7 wraps through every byte value, zeros included, over a content large enough to need more
  // than one write.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_EQ(replaceFileContents(source, big), 0);
  ASSERT_EQ(replaceFileContents(target, "old"), 0);

  EXPECT_EQ(copyFileReplacing(source, target), 0);
  EXPECT_EQ(contents(target), big);

  // This path is spelled differently from source but names the same file, and it is still refused.
  EXPECT_EQ(copyFileReplacing(source, dir.path() / "." / "Staff.dbf"), kInvalidParameter);
  EXPECT_EQ(contents(source), big);

  // A missing source fails before the target changes; the count of 2 below shows that neither
  // failed copy left a temporary.
  EXPECT_EQ(copyFileReplacing(dir.path() / "none.dbf", target), kFileNotFound);
  EXPECT_EQ(contents(target), big);
  EXPECT_EQ(entries(dir.path()), 2u);
}

}  // namespace
}  // namespace os
