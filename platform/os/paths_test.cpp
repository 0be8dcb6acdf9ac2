/*
 * Tests the case-insensitive lookup, folder trimming, temporary-file naming, free-space query and
 * DOS mask matching of paths.h against a scratch directory that PathsTest provides. TmpDirOverride
 * swaps $TMPDIR for the life of one object, so the temporary-file test never touches the real
 * temporary folder.
 */
#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <algorithm>
#include <cctype>

#include "platform/os/errors.h"
#include "tests/scratch_dir.h"

namespace fs = std::filesystem;

namespace os {
namespace {

void touch(const fs::path& path) { std::ofstream(path).put('x'); }

// Points $TMPDIR somewhere for one test and puts the old value back.
class TmpDirOverride {
 public:
  // The old value, if any, is kept so the destructor can restore it, or unset the variable when
  // there was none.
  explicit TmpDirOverride(const fs::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpDirOverride() {
    if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

class PathsTest : public ::testing::Test {
 protected:
  testing_support::ScratchDir dir;
};

TEST_F(PathsTest, FindExistingIgnoresCaseAndPrefersAnExactMatch) {
  const fs::path data = dir.path() / "Data";
  fs::create_directory(data);
  touch(data / "Clients.DBF");
  touch(data / "clients.dbf");
  touch(data / "\xC9t\xE9.dbf");  // "Été" in 1252

  // "Clients.DBF" sorts before "clients.dbf" because uppercase letters come first; a missing
  // component keeps the rest as asked; ".." exists exactly and is kept, after which "data" finds
  // "Data".
  const struct {
    fs::path asked, expected;
  } cases[] = {
      {data / "clients.dbf", data / "clients.dbf"},                  // exact wins
      {data / "Clients.DBF", data / "Clients.DBF"},                  // exact wins
      {dir.path() / "DATA" / "CLIENTS.DBF", data / "Clients.DBF"},   // smallest of the two
      {dir.path() / "data" / "\xE9T\xC9.DBF", data / "\xC9t\xE9.dbf"},
      {dir.path() / "DATA" / "NEW.DBF", data / "NEW.DBF"},           // missing name kept
      {dir.path() / "NONE" / "clients.dbf", dir.path() / "NONE" / "clients.dbf"},
      {dir.path() / "DATA" / ".." / "data", data / ".." / "Data"},
  };
  for (const auto& c : cases) EXPECT_EQ(findExisting(c.asked), c.expected) << c.asked;

  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  // A relative path is searched from the current folder and comes back relative.
  EXPECT_EQ(findExisting("DATA/CLIENTS.dbf"), fs::path("Data/Clients.DBF"));
  fs::current_path(cwd);
}

TEST(FolderPath, IsTheFolderWithoutATrailingSlash) {
  struct Case {
    const char *text, *folder;
  };
  // Trailing slashes, doubled ones too, are dropped; "/" and "" stay as given.
  for (const Case& c : {Case{"/srv/Shared Data/", "/srv/Shared Data"}, {"/srv/HX", "/srv/HX"}, {"/mnt/HX//", "/mnt/HX"},
                        {"Acme/", "Acme"}, {"./", "."}, {"/", "/"}, {"", ""}})
    EXPECT_EQ(os::folderPath(c.text).native(), c.folder) << c.text;
}

TEST_F(PathsTest, UniqueTempFile) {
  TmpDirOverride tmp(dir.path());
  int error = -1;
  const fs::path first = uniqueTempFile(error);
  ASSERT_EQ(error, 0);
  const fs::path second = uniqueTempFile(error);
  ASSERT_EQ(error, 0);
  EXPECT_NE(first, second);
  for (const fs::path& made : {first, second}) {
    EXPECT_EQ(made.parent_path(), dir.path());
    const std::string name = made.filename().string();
    // 13 characters are "QNP", six unique characters and ".tmp"; only the six are checked to be
    // letters or digits.
    EXPECT_TRUE(name.size() == 13 && name.starts_with("QNP") && name.ends_with(".tmp") &&
                std::all_of(name.begin() + 3, name.begin() + 9, [](unsigned char c) { return std::isalnum(c); }))
        << made;
    EXPECT_TRUE(fs::is_regular_file(made));
    EXPECT_EQ(fs::file_size(made), 0u);
  }

  // $TMPDIR naming a missing folder makes creation fail with kFileNotFound and an empty path.
  TmpDirOverride missing(dir.path() / "missing");
  EXPECT_EQ(uniqueTempFile(error), fs::path());
  EXPECT_EQ(error, kFileNotFound);
}

TEST_F(PathsTest, DiskFree) {
  // 0x7FFFFFFF is the answer for a path that cannot be queried, so an existing folder must give
  // something else.
  EXPECT_NE(diskFreeKB(dir.path()), 0x7FFFFFFFu);
  EXPECT_EQ(diskFreeKB(dir.path() / "missing"), 0x7FFFFFFFu);
}

TEST_F(PathsTest, MatchFilesWithDosMasks) {
  for (const char* name : {"INVOICE.DBF", "invoice.mdx", "README", "a.b.c", "Inv1.dbf"})
    touch(dir.path() / name);
  fs::create_directory(dir.path() / "SUB.DBF");  // folders never match

  using Names = std::vector<fs::path>;
  // "*.*" and "readme.*" match README because a mask ending in ".*" also matches a name with no
  // extension; results come in sorted order, uppercase first.
  const struct {
    const char* mask;
    Names expected;
  } cases[] = {
      {"*.*", {"INVOICE.DBF", "Inv1.dbf", "README", "a.b.c", "invoice.mdx"}},
      {"*", {"INVOICE.DBF", "Inv1.dbf", "README", "a.b.c", "invoice.mdx"}},
      {"*.dbf", {"INVOICE.DBF", "Inv1.dbf"}},
      {"inv*.*", {"INVOICE.DBF", "Inv1.dbf", "invoice.mdx"}},
      {"INV?.DBF", {"Inv1.dbf"}},
      {"readme.*", {"README"}},
      {"*.C", {"a.b.c"}},
      {"*o*e.*", {"INVOICE.DBF", "invoice.mdx"}},
      {"?", {}},
      {"*.ndx", {}},
  };
  for (const auto& c : cases) {
    int error = -1;
    EXPECT_EQ(matchFiles(dir.path(), c.mask, error), c.expected) << c.mask;
    EXPECT_EQ(error, c.expected.empty() ? kFileNotFound : 0) << c.mask;
  }

  int error = -1;
  // A missing folder answers an empty list with kFileNotFound.
  EXPECT_TRUE(matchFiles(dir.path() / "missing", "*.*", error).empty());
  EXPECT_EQ(error, kFileNotFound);
}

}  // namespace
}  // namespace os
