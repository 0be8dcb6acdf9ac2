/*
 * Tests password hashing and matching, then the Staff upgrade through a fixture that installs
 * template files and writes an old-format Staff.dbf. The hashing test feeds mixed-case and 1252
 * accented text through HashPassword and PasswordMatches. The upgrade tests run both upgrade
 * paths, with and without the hash field, and check records, passwords and the index after
 * opening. They then scan the folder's bytes to prove no clear password is left behind. They also
 * check that a table held open elsewhere is left unchanged until it is free.
 */
#include "company/passwords.h"

#include <fstream>
#include <sstream>

#include "company/catalogue_testing.h"
#include "company/layouts.h"
#include "company/table_writer.h"
#include "company/templates.h"
#include "platform/os/codepage.h"

namespace company {
namespace {

namespace fs = std::filesystem;

// Whole file as raw bytes, so a test can search any file for a clear password.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PasswordHashTest, ComparesWholeTypedPasswordsWithoutCase) {
  const std::string hash = HashPassword("Correct horse battery staple \xE9t\xE9");  // é in 1252
  // crypto_pwhash_str strings begin with the algorithm name, so this shows an Argon2 hash was
  // made.
  EXPECT_NE(hash.find("$argon2"), std::string::npos);
  // No fragment of the typed text may appear in the stored form.
  EXPECT_EQ(hash.find("orse"), std::string::npos);
  EXPECT_NE(HashPassword("secret"), HashPassword("secret")) << "every hash has its own salt";
  struct Case {
    std::string typed;
    bool matches;
  } cases[] = {
      {"Correct horse battery staple \xE9t\xE9", true},
      {"CORRECT HORSE BATTERY STAPLE \xC9T\xC9", true},  // É, the 1252 upper case of é
      {"correct horse battery staple \xE9t\xE9", true},
      {"Correct h", false},  // the old 8-character cut no longer lets a prefix in
      {"Correct horse battery staple \xE9t\xE9 ", false},
      {"", false},
  };
  // The last two cases show that a trailing space counts and that an empty attempt never matches a
  // real password.
  for (const Case& c : cases) EXPECT_EQ(PasswordMatches(hash, c.typed), c.matches) << c.typed;
  EXPECT_EQ(HashPassword(""), "");
  EXPECT_TRUE(PasswordMatches("", ""));
  EXPECT_FALSE(PasswordMatches("", "anything"));
  // Equal text is no match when the stored value is not a hash string.
  EXPECT_FALSE(PasswordMatches("not a hash", "not a hash"));
}

// An installed folder whose Staff.dbf is of the old format: no hash field, clear passwords.
class StaffUpgradeTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    // Each test gets a fresh installed folder with the template files, and the session points at
    // it.
    CatalogueFixture::SetUp();
    installed = dir.path() / "installed";
    WriteTemplates(installed);
    session.InstalledFolder = installed;
  }
  void writeOldStaff(bool withHashField) {
    TableLayout old = Layout(Table::Staff);
    // Dropping the last field gives the old shape without the hash field; the assert below
    // confirms that the last field is indeed the hash field.
    if (!withHashField) old.fields.pop_back();
    ASSERT_EQ(Layout(Table::Staff).fields.back().name, kPasswordHashField);
    TableWriter staff(installed, "Staff.dbf", old);
    // Three records: one with password MASTER, one with ROSEBUD7 and a decimal rate, and one with
    // no password.
    staff.text("EMPNUMBER", "000").text("EMPNAME", "Administrator").number("EMPLEVEL", 9).text("EMPPASS", "MASTER").append();
    staff.text("EMPNUMBER", "101").text("EMPNAME", "Jane Roe").number("EMPLEVEL", 5).number("EMPRATE1", 95.5);
    staff.text("EMPPASS", "ROSEBUD7").append();
    staff.text("EMPNUMBER", "102").text("EMPNAME", "No Password").number("EMPLEVEL", 10).append();
    // An index is built on the old file so the test can check that the upgrade leaves a usable
    // one.
    staff.buildIndex();
    staff.close();
  }
  fs::path installed;
  Session session;
};

TEST_F(StaffUpgradeTest, AClearTextTableIsUpgradedOnceOnOpen) {
  // False runs the rewrite path, true runs the in-place hashing path.
  for (bool withHashField : {false, true}) {
    SCOPED_TRACE(withHashField ? "hash field present" : "hash field missing");
    writeOldStaff(withHashField);
    ASSERT_NE(fileBytes(installed / "Staff.dbf").find("ROSEBUD7"), std::string::npos);
    qn::TQnTable staff("TblStaff");
    // Opening through OpenStaffTable is expected to leave the table upgraded, as the checks below
    // show.
    ASSERT_TRUE(OpenStaffTable(session, staff)) << (warnings.empty() ? "" : warnings.back());
    staff.SetIndexName("EMPNUMBER");
    // Finding a key proves the index matches the upgraded file's records.
    ASSERT_TRUE(staff.FindKey("101")) << "the index is built for the new file";
    EXPECT_EQ(staff.FieldByName("EMPNAME").AsString(), "Jane Roe");
    // A decimal value must survive the rewrite unchanged.
    EXPECT_EQ(staff.FieldByName("EMPRATE1").AsFloat(), 95.5);
    EXPECT_EQ(staff.FieldByName("EMPPASS").AsString(), "");
    // The stored hash is of the upper-cased text, so lower-case input matches.
    EXPECT_TRUE(StaffPasswordMatches(staff, "rosebud7"));
    EXPECT_FALSE(StaffPasswordMatches(staff, ""));
    ASSERT_TRUE(staff.FindKey("102"));
    EXPECT_FALSE(HasPassword(staff));
    // A record that had no password still has none, and logs in with an empty one.
    EXPECT_TRUE(StaffPasswordMatches(staff, ""));
    EXPECT_EQ(staff.FieldByName("EMPLEVEL").AsInteger(), 10);
    ASSERT_TRUE(staff.FindKey("000"));
    EXPECT_TRUE(StaffPasswordMatches(staff, "Master"));
    staff.Close();
    // Every file in the folder is searched, index and leftovers included, for either clear
    // password.
    for (const auto& entry : fs::directory_iterator(installed)) {
      if (entry.is_directory()) continue;
      const std::string bytes = fileBytes(entry.path());
      EXPECT_EQ(bytes.find("ROSEBUD7"), std::string::npos) << entry.path();
      EXPECT_EQ(bytes.find("MASTER"), std::string::npos) << entry.path();
    }
    EXPECT_FALSE(fs::exists(installed / "Staff-upgrade.dbf"));
    EXPECT_TRUE(warnings.empty());
  }
}

TEST_F(StaffUpgradeTest, ATableInUseIsLeftAsItIsUntilItIsFree) {
  writeOldStaff(true);
  // The holder keeps the table open, so the upgrade's exclusive open fails.
  qn::TQnTable holder("TblHolder");
  holder.TableLanguage = qn::TQnTableLanguage::tlAnsi;
  holder.SetTable(session.InstalledFolder.string(), "Staff.dbf");
  holder.Open();
  EXPECT_FALSE(UpgradeStaffTable(session.InstalledFolder, "Staff.dbf"));
  // Refusing must change nothing in the file.
  EXPECT_NE(fileBytes(installed / "Staff.dbf").find("ROSEBUD7"), std::string::npos);
  // Meanwhile the clear password still works, and only it.
  holder.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(holder.FindKey("101"));
  EXPECT_TRUE(StaffPasswordMatches(holder, "Rosebud7"));
  EXPECT_FALSE(StaffPasswordMatches(holder, ""));
  holder.Close();
  // Once the holder closes, the same call succeeds and the clear text is gone.
  EXPECT_TRUE(UpgradeStaffTable(session.InstalledFolder, "Staff.dbf"));
  EXPECT_EQ(fileBytes(installed / "Staff.dbf").find("ROSEBUD7"), std::string::npos);
}

TEST_F(StaffUpgradeTest, ANewPasswordIsStoredOnlyAsItsHash) {
  qn::TQnTable staff("TblStaff");
  ASSERT_TRUE(OpenStaffTable(session, staff));
  staff.First();
  staff.Edit();
  // The password is set on the first record of the template table.
  SetStaffPassword(staff, "A much longer passphrase");
  staff.Post();
  staff.Close();
  const std::string bytes = fileBytes(installed / "Staff.dbf");
  // The file bytes are upper-cased, so any casing of the phrase is caught.
  EXPECT_EQ(os::upper1252(bytes).find("MUCH LONGER"), std::string::npos);
  ASSERT_TRUE(OpenStaffTable(session, staff));
  staff.First();
  EXPECT_TRUE(StaffPasswordMatches(staff, "a much longer PASSPHRASE"));
  // Only the whole passphrase matches; its first eight characters do not.
  EXPECT_FALSE(StaffPasswordMatches(staff, "A much l"));
}

}  // namespace
}  // namespace company
