/*
 * Tests the file-name utilities, using real files for the on-disk cases, in the folder the
 * EngineTest fixture provides. Pure name handling is checked against tables of cases. The file
 * tests create files with touch, then check both the result on disk and the shared FindResult,
 * ErrorCode, LastError and ErrorDetail values. TempFolderScope points TMPDIR at a chosen folder
 * for the unique-name tests and restores it afterwards.
 */
#include "engine/storage/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/storage/runtime.h"
#include "tests/testing.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

using FileNamesTest = testing_support::EngineTest;

// One byte is written so the file exists as a regular file.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(FileNames, SplitPathKeepsLongNamesAndAcceptsBackslashes) {
  const std::string longName(100, 'n');
  struct Case {
    std::string in, dir, name, ext;
  };
  for (const Case& c : {
           Case{"C:\\DATA\\CLIENTS.DBF", "C:/DATA/", "CLIENTS", ".DBF"},
           Case{"/a/b.c/name", "/a/b.c/", "name", ""},
           Case{"name.tar.gz", "", "name.tar", ".gz"},
           Case{"dir/", "dir/", "", ""},
           Case{"", "", "", ""},
           Case{"/srv/" + longName + "/" + longName + ".dbf", "/srv/" + longName + "/", longName,
                ".dbf"},
       }) {
    const SplitName parts = SplitPath(c.in);
    EXPECT_EQ(parts.dir, c.dir) << c.in;
    EXPECT_EQ(parts.name, c.name) << c.in;
    EXPECT_EQ(parts.ext, c.ext) << c.in;
  }
  EXPECT_EQ(JustName("\\x\\CLIENTS.DBF"), "CLIENTS");
}

TEST(FileNames, DefaultExtAndForceExt) {
  struct Case {
    const char* in;
    const char* defaulted;
    const char* forced;
  };
  for (const Case& c : {
           Case{"CLIENTS", "CLIENTS.DBF", "CLIENTS.DBF"},
           Case{"CLIENTS  ", "CLIENTS.DBF", "CLIENTS  .DBF"},
           Case{"a\\CLIENTS.DAT", "a/CLIENTS.DAT", "a/CLIENTS.DBF"},
           Case{"x.y/CLIENTS", "x.y/CLIENTS.DBF", "x.y/CLIENTS.DBF"},
       }) {
    EXPECT_EQ(DefaultExt(c.in, "DBF"), c.defaulted) << c.in;
    EXPECT_EQ(ForceExt(c.in, "DBF"), c.forced) << c.in;
  }
}

TEST(FileNames, FullPathExpandsAgainstTheCurrentFolder) {
  const fs::path here = fs::current_path();
  EXPECT_EQ(FullPath("sub/../A.DBF"), (here / "A.DBF").string());
  EXPECT_EQ(FullPath("x\\y.dbf"), (here / "x" / "y.dbf").string());
  EXPECT_EQ(FullPath("/tmp/./a//b"), "/tmp/a/b");
}

TEST_F(FileNamesTest, FileExistFindsRegularFilesInAnyCase) {
  touch(dir.path() / "Clients.DBF");
  fs::create_directory(dir.path() / "Folder");
  // The name on disk differs in case, yet it is found and FindResult is 0.
  EXPECT_TRUE(FileExist(dir.file("CLIENTS.dbf")));
  EXPECT_EQ(FindResult, 0);
  EXPECT_TRUE(FileExist(dir.path().string() + "\\Clients.DBF"));
  EXPECT_FALSE(FileExist(dir.file("Other.dbf")));
  EXPECT_EQ(FindResult, 2);
  // A folder of that name, in another case, is not a regular file.
  EXPECT_FALSE(FileExist(dir.file("folder")));
  EXPECT_FALSE(FileExist(""));
}

TEST_F(FileNamesTest, EraseFilesErasesOneFile) {
  touch(dir.path() / "Report.TMP");
  EraseFiles(dir.file("REPORT.tmp"));
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "Report.TMP"));

  EraseFiles(dir.file("gone.tmp"));
  EXPECT_EQ(ErrorCode, 2);
  // The text joins the numbered system message and the detail with CR LF.
  EXPECT_EQ(GetErrorText(), "Error # 2 (File not found)\r\nError erasing " + dir.file("gone.tmp"));
}

TEST_F(FileNamesTest, EraseFilesErasesWhatAMaskMatches) {
  for (const char* name : {"a.tmp", "B.TMP", "c.dbf", "d.tmpx"}) touch(dir.path() / name);
  // The mask matches B.TMP regardless of case, but not the longer extension of d.tmpx.
  EraseFiles(dir.file("*.tmp"));
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "a.tmp"));
  EXPECT_FALSE(fs::exists(dir.path() / "B.TMP"));
  EXPECT_TRUE(fs::exists(dir.path() / "c.dbf"));
  EXPECT_TRUE(fs::exists(dir.path() / "d.tmpx"));

  // Nothing left to match: the search's "not found" stays, and nothing is reported.
  EraseFiles(dir.file("?.tmp"));
  EXPECT_EQ(ErrorCode, 2);
  EXPECT_EQ(FindResult, 2);
  EXPECT_EQ(LastError, 0);
  EXPECT_EQ(ErrorDetail, "");
}

TEST_F(FileNamesTest, EraseFilesCountsFilesItCannotErase) {
  // Root ignores folder permissions, so the unlinks would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root may erase in a read-only folder";
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  for (const char* name : {"a.tmp", "b.tmp"}) touch(locked / name);
  ::chmod(locked.c_str(), 0555);
  const std::string mask = (locked / "*.TMP").string();
  EraseFiles(mask);
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(ErrorCode, 5);
  EXPECT_EQ(ErrorDetail, "Could not erase 2 files like " + mask);
}

// Points the temporary folder somewhere for one test.
class TempFolderScope {
 public:
  explicit TempFolderScope(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempFolderScope() {
    // Unsets TMPDIR when it was not set before the scope.
    if (saved_)
      setenv("TMPDIR", saved_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(FileNamesTest, UniqueFilenameCreatesNewEmptyFiles) {
  TempFolderScope temp(dir.path().string());
  const std::string first = UniqueFilename();
  const std::string second = UniqueFilename();
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_NE(first, second);
  for (const fs::path& name : {fs::path(first), fs::path(second)}) {
    EXPECT_EQ(name.parent_path(), dir.path());
    // Each name must be a new file with the QNP prefix and .tmp extension, created empty.
    EXPECT_EQ(name.filename().string().substr(0, 3), "QNP");
    EXPECT_EQ(name.extension(), ".tmp");
    EXPECT_TRUE(fs::is_regular_file(name));
    EXPECT_EQ(fs::file_size(name), 0u);
  }
}

TEST_F(FileNamesTest, UniqueFilenameReportsFailure) {
  // A TMPDIR that does not exist makes the request fail.
  TempFolderScope temp(dir.file("missing"));
  EXPECT_EQ(UniqueFilename(), "");
  EXPECT_NE(ErrorCode, 0);
  EXPECT_EQ(ErrorDetail, "Error requesting unique file name [UniqueFilename]");
}

TEST_F(FileNamesTest, DiskFreeKB) {
  const std::uint64_t unknown = 0x7FFFFFFF;
  const std::uint64_t free = DiskFreeKB(dir.path().string());
  EXPECT_GT(free, 0u);
  EXPECT_NE(free, unknown);
  EXPECT_NE(DiskFreeKB(""), unknown);  // the current folder
  // A missing folder answers the value this test calls unknown.
  EXPECT_EQ(DiskFreeKB(dir.file("missing/folder")), unknown);
}

}  // namespace
}  // namespace qn
