/*
 * Checks that each failing copy throws FileCopyError carrying the expected DOS error and a message
 * naming the source, the target and the reason, that failures leave both files unchanged, and that
 * a good copy then replaces the target.
 */
#include "company/file_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/os/errors.h"
#include "platform/os/replacing_file.h"
#include "tests/scratch_dir.h"

namespace company {
namespace {

// Read in binary so the comparison is byte for byte.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CopyFileContents, FailuresThrowNamingBothFilesAndKeepTheTarget) {
  testing_support::ScratchDir dir;
  const auto staff = dir.path() / "Staff.dbf";
  const auto copy = dir.path() / "Acme_Staff.dbf";
  ASSERT_EQ(os::replaceFileContents(staff, "template"), 0);
  ASSERT_EQ(os::replaceFileContents(copy, "company's own"), 0);

  // A missing source, a file onto itself, and a target in a missing folder; the last expects
  // kFileNotFound, not kPathNotFound, and so the same phrase as the first.
  struct Case {
    std::filesystem::path source, target;
    int error;
    const char* reason;
  } cases[] = {
      {dir.path() / "Menu.dbf", copy, os::kFileNotFound, "the file does not exist"},
      {staff, staff, os::kInvalidParameter, "a file cannot be copied onto itself"},
      {staff, dir.path() / "no such folder" / "x.dbf", os::kFileNotFound, "the file does not exist"},
  };
  for (const Case& c : cases) {
    try {
      CopyFileContents(c.source, c.target);
      ADD_FAILURE() << c.source << " -> " << c.target << " did not throw";
    } catch (const FileCopyError& e) {
      EXPECT_EQ(e.dosError(), c.error);
      EXPECT_NE(std::string(e.what()).find(c.source.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // After all three failures the target keeps its own text and the source its template.
  EXPECT_EQ(contents(copy), "company's own");
  EXPECT_EQ(contents(staff), "template");

  CopyFileContents(staff, copy);
  EXPECT_EQ(contents(copy), "template");
}

}  // namespace
}  // namespace company
