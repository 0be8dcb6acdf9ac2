/*
 * Checks how FormFiles finds, names and copies a family's form files in a folder, and the rules
 * for new form names and for editing system forms. A fixture builds a scratch folder with "Forms"
 * and "Letters" subfolders, and put() writes files there. Each test then builds FormFiles for a
 * family and checks list(), indexOf(), exists(), copyAs() and refusesEditing() against the files
 * on disk. IsValidFormName and MayUnlockSystemForms are checked without any files.
 */
#include "company/form_files.h"

#include <gtest/gtest.h>


#include "company/file_copy.h"
#include "platform/os/replacing_file.h"
#include "tests/file_bytes.h"
#include "tests/scratch_dir.h"

namespace company {
namespace {
namespace fs = std::filesystem;

// Keeps list order, so each comparison checks the sort as well as the contents.
std::vector<std::string> names(const std::vector<FormFile>& files) {
  std::vector<std::string> result;
  for (const FormFile& f : files) result.push_back(f.name);
  return result;
}

class FormFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "Forms");
    fs::create_directories(dir.path() / "Letters");
  }
  // ASSERT_EQ inside a void helper returns from put() only, so a failed write is reported but the
  // calling test keeps running.
  void put(const std::string& file, const std::string& text = "form") {
    ASSERT_EQ(os::replaceFileContents(dir.path() / file, text), 0);
  }
  testing_support::ScratchDir dir;
};

// Invoices are the "Forms" files whose last extension is ".inv" in any case; "a.inv.bak" is left
// out. Only the last extension is removed, so "My.inv form.inv" is named "My.inv form". The sort
// ignores case: "Alpha" comes before "beta", and "beta" before "Zeta".
TEST_F(FormFilesTest, ListsTheFamilysFilesByNameWithoutTheirExtension) {
  for (const char* file : {"Forms/beta.inv", "Forms/Alpha.INV", "Forms/Zeta.inv", "Forms/Alpha.stm", "Forms/a.inv.bak",
                           "Forms/My.inv form.inv", "Letters/Reminder.ltr"})
    put(file);
  // A folder whose name looks like a form must not be listed.
  fs::create_directories(dir.path() / "Forms/Folder.inv");  // not a file

  const FormFiles invoices(FormFamily::Invoice, dir.path());
  const auto files = invoices.list();
  EXPECT_EQ(names(files), (std::vector<std::string>{"Alpha", "beta", "My.inv form", "Zeta"}));
  // The path keeps the extension as spelled on disk, even though the match ignored its case.
  EXPECT_EQ(files[0].path, dir.path() / "Forms/Alpha.INV");
  // Statements share the "Forms" folder under their own extension, while letters come from the
  // "Letters" folder.
  EXPECT_EQ(names(FormFiles(FormFamily::Statement, dir.path()).list()), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(names(FormFiles(FormFamily::Letter, dir.path()).list()), std::vector<std::string>{"Reminder"});

  // A name that is not found, whether it is "zeta" in the wrong case or the empty name, gives 0,
  // the first entry. Only an empty list gives -1.
  EXPECT_EQ(FormFiles::indexOf(files, "Zeta"), 3);
  EXPECT_EQ(FormFiles::indexOf(files, "zeta"), 0) << "the requested name is matched as it stands";
  EXPECT_EQ(FormFiles::indexOf(files, ""), 0);
  EXPECT_EQ(FormFiles::indexOf({}, "Zeta"), -1);
}

// A missing family folder gives an empty list rather than an error.
TEST_F(FormFilesTest, AMissingFolderListsNothing) {
  fs::remove_all(dir.path() / "Letters");
  EXPECT_TRUE(FormFiles(FormFamily::Letter, dir.path()).list().empty());
}

// The limit counts UTF-8 characters, not bytes. Blanks at the ends are kept, but a name of blanks
// only is refused. Dot-only names such as "." and " .. ", path separators, and control characters
// are refused: TAB, DEL and the two-byte C1 character.
TEST(FormNames, ANewNameIsAPlainFileNameOfAtMostEightyCharacters) {
  struct Case {
    std::string typed;
    bool valid;
  } cases[] = {
      {"My Invoice", true},
      {"  blanks kept  ", true},
      {"Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0", true},
      {"..x", true},
      {std::string(80, 'a'), true},
      {std::string(79, 'a') + "\xC3\xA9", true},  // 80 characters in 81 bytes
      {std::string(81, 'a'), false},
      {"", false},
      {"   ", false},
      {".", false},
      {" .. ", false},
      {"../escape", false},
      {"sub/name", false},
      {"back\\slash", false},
      {"tab\there", false},
      {"bell\x7F", false},
      {"c1\xC2\x85", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidFormName(c.typed), c.valid) << '"' << c.typed << '"';
}

// The invoice system form is refused only while locked, and only when spelled exactly. The
// statement letterhead form is refused even when unlocked. A system name from another family is
// not refused.
TEST(FormNames, SystemFormsRefuseEditingByFamily) {
  const fs::path anywhere = "/nonexistent";
  const FormFiles invoices(FormFamily::Invoice, anywhere), statements(FormFamily::Statement, anywhere),
      letters(FormFamily::Letter, anywhere);
  EXPECT_TRUE(invoices.refusesEditing("Service Invoice on Letterhead", false));
  EXPECT_FALSE(invoices.refusesEditing("Service Invoice on Letterhead", true));
  EXPECT_FALSE(invoices.refusesEditing("service invoice on letterhead", false)) << "a user's own form";
  EXPECT_FALSE(invoices.refusesEditing("Statement on Blank Paper", false));
  for (const bool unlocked : {false, true})
    EXPECT_TRUE(statements.refusesEditing("Statement on Company Letterhead", unlocked));
  EXPECT_FALSE(statements.refusesEditing("My Statement", false));
  EXPECT_FALSE(letters.refusesEditing("Statement on Blank Paper", false));
}

// Of the levels tried, only 9 may unlock.
TEST(FormNames, OnlyTheHighestLevelMayUnlock) {
  Session session;
  for (const auto& [level, may] : {std::pair{0, false}, {8, false}, {9, true}}) {
    session.CurrentUserLevel = level;
    EXPECT_EQ(MayUnlockSystemForms(session), may) << level;
  }
}

// exists() and copyAs() match an existing name regardless of case, and a copy onto that file keeps
// its stored spelling and path. A new name keeps its blanks in both the name and the file name.
// Copying a form onto itself throws FileCopyError and leaves the source intact.
TEST_F(FormFilesTest, ACopyReplacesAFileNamedAlikeWithoutRegardToCase) {
  put("Forms/Base.inv", "base layout");
  put("Forms/Mine.inv", "my layout");
  const FormFiles invoices(FormFamily::Invoice, dir.path());
  const FormFile base = invoices.list()[0];

  EXPECT_TRUE(invoices.exists("MINE"));
  EXPECT_FALSE(invoices.exists("Other"));
  const FormFile replaced = invoices.copyAs(base, "MINE");
  EXPECT_EQ(replaced, (FormFile{"Mine", dir.path() / "Forms/Mine.inv"}));
  EXPECT_EQ(testing_support::ReadWholeFile(replaced.path), "base layout");

  const FormFile fresh = invoices.copyAs(base, " Other ");
  EXPECT_EQ(fresh, (FormFile{" Other ", dir.path() / "Forms/ Other .inv"}));
  EXPECT_EQ(testing_support::ReadWholeFile(fresh.path), "base layout");
  // " Other " sorts first because a blank comes before any letter.
  EXPECT_EQ(names(invoices.list()), (std::vector<std::string>{" Other ", "Base", "Mine"}));

  EXPECT_THROW(invoices.copyAs(base, "Base"), FileCopyError) << "a file is not copied onto itself";
  EXPECT_EQ(testing_support::ReadWholeFile(base.path), "base layout");
}

}  // namespace
}  // namespace company
