/*
 * Tests the staff security and menu security dialogs on a staff table written fresh for each test,
 * where the grid shows the administrator "000" besides the two timekeepers written here. Each test
 * drives a dialog through its grid's model and its buttons, and a BoxAnswerer answers the message
 * boxes and the change-password dialog. Afterwards a second table opens the same file to check
 * what was stored. Passwords are checked with StaffPasswordMatches, never by reading a field, and
 * record locks are checked with TryEdit, which fails while another table holds the record in edit.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <QTest>
#include <fstream>
#include <sstream>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/login.h"
#include "company/passwords.h"
#include "engine/storage/runtime.h"
#include "platform/os/codepage.h"
#include "shell/menu_security_dialog.h"
#include "shell/shell_testing.h"
#include "shell/staff_security_dialog.h"
#include "ui/db_grid.h"

namespace shell {
namespace {

// Reads the text the model gives for display, so it checks what the grid shows (the masked
// password, for instance), not the stored field.
QString cell(ui::DbGrid& grid, int row, int column) {
  return grid.model()->data(grid.model()->index(row, column)).toString();
}
QString header(ui::DbGrid& grid, int column) { return grid.model()->headerData(column, Qt::Horizontal).toString(); }

// Types into the change-password dialog when it comes up and presses OK.
std::function<void(QWidget*)> typePasswords(const QString& current, const QString& chosen) {
  return [=](QWidget* dialog) {
    auto* currentEdit = dialog->findChild<QLineEdit*>("InputEdit");
    auto* newEdit = dialog->findChild<QLineEdit*>("Edit1");
    // Any other modal window is left alone; the answerer's repeating timer calls this again on its
    // next tick.
    if (!currentEdit || !newEdit) return;
    currentEdit->setText(current);
    newEdit->setText(chosen);
    // The edits are filled before OK, so the dialog reads both texts as it closes.
    QTest::mouseClick(dialog->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  };
}

class SecurityDialogsTest : public shell_testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Jane Roe has level 5 and Sam Poe level 10; the tests below check these stored values.
    company::WriteStaffTable(dir.path() / "Installed", {{"101", "Jane Roe", 5, 90, ""}, {"102", "Sam Poe", 10, 80, ""}});
  }
  std::string staffBytes() {
    std::ifstream in(dir.path() / "Installed" / "Staff.dbf", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Upper-casing in code page 1252 lets a search for "OPEN SESAME" find the password in whatever
    // case it might have been written.
    return os::upper1252(bytes.str());
  }
};

TEST_F(SecurityDialogsTest, PasswordsAreChangedOnlyWithTheCurrentOneAndNeverShown) {
  host.session().Terms.TermTimekeeper = "Lawyer";
  TFrmStaffSecurity dialog(host);
  dialog.show();
  auto& grid = *dialog.findChild<ui::DbGrid*>("wwDBGrid2");
  EXPECT_EQ(dialog.windowTitle(), "Lawyer Security");
  EXPECT_EQ(header(grid, 0), "Lawyer ID");
  EXPECT_EQ(header(grid, 1), "Lawyer Name");
  EXPECT_EQ(header(grid, 2), "Access Level");
  EXPECT_EQ(header(grid, 3), "Password");
  // By name: Administrator, Jane Roe, Sam Poe; nobody has a password yet.
  EXPECT_EQ(cell(grid, 1, 1), "Jane Roe");
  EXPECT_EQ(cell(grid, 2, 2), "10") << "a level above 9 shows as stored";
  for (int row = 0; row < 3; ++row) EXPECT_EQ(cell(grid, row, 3), "");

  qn::TQnTable& staff = dialog.table();
  staff.First();
  // The dialog's table is ordered by name, as the grid is, so the second record is the grid's row
  // 1; the password button acts on this record.
  staff.Next();  // Jane Roe
  auto* button = dialog.findChild<QToolButton*>("BtnPassword");
  // "Open Sesame " is 12 characters and the digits add 30, so the 42 are cut to 40.
  const QString longest = ("Open Sesame " + QString("1234567890").repeated(3)).left(40);  // as long as may be
  {
    shell_testing::BoxAnswerer boxes;
    // Jane has no password yet, so the current one is typed as empty.
    boxes.onModal = typePasswords("", longest);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty());
  }
  // The mask is eight stars whatever the length, here for a 40-character password.
  EXPECT_EQ(cell(grid, 1, 3), "********");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("EdPassword")->text(), "********");
  {
    shell_testing::BoxAnswerer boxes;
    // The first 11 characters of the current password are refused, so the whole password must
    // match.
    boxes.onModal = typePasswords("open sesame", "Other");  // not the whole current password
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, std::vector<QString>{"Invalid Password."});
  }
  {
    shell_testing::BoxAnswerer boxes;
    // Typed in lower case, the current password is still accepted: the check ignores case.
    boxes.onModal = typePasswords(longest.toLower(), "Open Sesame 12");  // the whole long one
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty());
  }
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // After OK the stored file holds the password in no readable form, in any case.
  EXPECT_EQ(staffBytes().find("OPEN SESAME"), std::string::npos);

  qn::TQnTable check("TblCheck");
  ASSERT_TRUE(company::OpenStaffTable(host.session(), check));
  check.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(check.FindKey("101"));
  // Lower case matches "Open Sesame 12" as chosen, again ignoring case.
  EXPECT_TRUE(company::StaffPasswordMatches(check, "open sesame 12"));
  ASSERT_TRUE(check.FindKey("000"));
  EXPECT_TRUE(company::StaffPasswordMatches(check, "")) << "only the chosen timekeeper changed";
}

TEST_F(SecurityDialogsTest, TheAdministratorKeepsLevelNine) {
  TFrmStaffSecurity dialog(host);
  dialog.show();
  auto& grid = *dialog.findChild<ui::DbGrid*>("wwDBGrid2");
  ASSERT_EQ(cell(grid, 0, 0), "000");
  shell_testing::BoxAnswerer boxes;
  // Changing the administrator's level is accepted by the model; the refusal comes only when the
  // row is posted.
  EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 2), "4"));
  EXPECT_TRUE(grid.model()->setData(grid.model()->index(1, 2), "7"));  // leaving the row posts it
  EXPECT_EQ(boxes.texts, std::vector<QString>{"The access level for the administrator cannot be changed!"});
  // The refused post puts the administrator's level back to 9 in the grid.
  EXPECT_EQ(cell(grid, 0, 2), "9");
  // OK posts the pending edit of row 1, so its 7 is stored.
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  qn::TQnTable check("TblCheck");
  ASSERT_TRUE(company::OpenStaffTable(host.session(), check));
  check.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(check.FindKey("101"));
  EXPECT_EQ(check.FieldByName("EMPLEVEL").AsInteger(), 7);
  ASSERT_TRUE(check.FindKey("000"));
  EXPECT_EQ(check.FieldByName("EMPLEVEL").AsInteger(), 9);
}

// The logged-in user's record is held by the login; the user still changes its password and
// level, and stays logged in.
TEST_F(SecurityDialogsTest, TheLoggedInUserChangesTheirOwnRecordAndStaysLoggedIn) {
  qn::TQnTable login("TblStaff");
  ASSERT_TRUE(company::OpenStaffTable(host.session(), login));
  login.SetIndexName("EMPNUMBER");
  // The login keeps this record in edit; host.login passes this table to the dialog through
  // loginStaff.
  company::PositionOnUser(login, "102");
  ASSERT_EQ(company::Login(login, host.session(), "102", ""), company::LoginResult::LoggedIn);
  host.login = &login;
  {
    TFrmStaffSecurity dialog(host);
    dialog.show();
    auto& grid = *dialog.findChild<ui::DbGrid*>("wwDBGrid2");
    ASSERT_EQ(cell(grid, 2, 0), "102");
    qn::TQnTable& staff = dialog.table();
    staff.First();
    // Row 2 of the grid, the logged-in user's own record.
    staff.MoveBy(2);  // Sam Poe
    shell_testing::BoxAnswerer boxes;
    boxes.onModal = typePasswords("", "Mine");
    QTest::mouseClick(dialog.findChild<QToolButton*>("BtnPassword"), Qt::LeftButton);
    EXPECT_EQ(cell(grid, 2, 3), "********");
    // The level changes to 8; the check below shows it stored while the login still holds the
    // record.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(2, 2), "8"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  qn::TQnTable check("TblCheck");
  ASSERT_TRUE(company::OpenStaffTable(host.session(), check));
  check.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(check.FindKey("102"));
  EXPECT_TRUE(company::StaffPasswordMatches(check, "mine"));
  EXPECT_EQ(check.FieldByName("EMPLEVEL").AsInteger(), 8);
  // The login's table still holds the record, so another edit is refused.
  EXPECT_FALSE(company::TryEdit(check, false)) << "still logged in";
  // The refused TryEdit leaves its code in qn::ErrorCode; it is cleared before the next check.
  qn::ErrorCode = 0;
  company::Logout(login);
  EXPECT_TRUE(company::TryEdit(check, false));
  // Cancel leaves edit so the check table holds no lock after the test.
  check.Cancel();
}

TEST_F(SecurityDialogsTest, ClosingWithoutOkKeepsNothingAndHoldsNoRecord) {
  {
    TFrmStaffSecurity dialog(host);
    dialog.show();
    auto& grid = *dialog.findChild<ui::DbGrid*>("wwDBGrid2");
    // The changed level leaves the dialog's table in edit, unposted.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(1, 2), "3"));
    ASSERT_EQ(dialog.table().State(), data::DataSetState::Edit);
  }  // closed by its close box: the table is still open and in edit
  qn::TQnTable check("TblCheck");
  ASSERT_TRUE(company::OpenStaffTable(host.session(), check));
  check.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(check.FindKey("101"));
  // Without OK the stored level stays at 5 as written in SetUp.
  EXPECT_EQ(check.FieldByName("EMPLEVEL").AsInteger(), 5);
  // The dialog's table in edit left no lock behind once the dialog was destroyed.
  EXPECT_TRUE(company::TryEdit(check, false)) << "no lock is left";
  check.Cancel();
}

TEST_F(SecurityDialogsTest, MenuDescriptionsShowTheUsersWordsAndLevelsAreStored) {
  // The client and projects terms are set so that the menu descriptions can be checked for the
  // user's words.
  host.session().Terms.TermClient = "Customer";
  host.session().Terms.TermProjects = "Matters";
  TFrmMenuSecurity dialog(host);
  dialog.show();
  auto& grid = *dialog.findChild<ui::DbGrid*>("wwDBGrid1");
  EXPECT_EQ(header(grid, 0), "Program Option Description");
  EXPECT_EQ(header(grid, 1), "Required Access Level");
  qn::TQnTable& menu = dialog.table();
  std::vector<std::string> shown;
  for (menu.First(); !menu.Eof(); menu.Next()) shown.push_back(menu.FieldByName("FixedDescription").AsString());
  // One row for each default menu right, none left out or added.
  EXPECT_EQ(shown.size(), company::DefaultMenuRights().size());
  // "Add a New Timekeeper" shows that a term left at its default is kept as it is.
  for (const char* text : {"Print Customer Statements", "Customers List", "Matters List", "Add a New Timekeeper"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
  // The default word must not be left in any description once the term has changed.
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "Print Client Statements"), shown.end());

  menu.First();
  const std::string key = menu.FieldByName("MENU_DESC").AsString();
  EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 1), "6"));
  // Button1 is the dialog's OK button; it stores the level typed into the grid.
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  qn::TQnTable check("TblCheck");
  ASSERT_TRUE(company::OpenMenuTable(host.session(), check));
  // Under the "Used" index the first record is the dialog's first row, found again by its
  // MENU_DESC key.
  check.SetIndexName("Used");
  check.First();
  EXPECT_EQ(check.FieldByName("MENU_DESC").AsString(), key);
  EXPECT_EQ(check.FieldByName("MENU_ACCES").AsInteger(), 6);
}

}  // namespace
}  // namespace shell
