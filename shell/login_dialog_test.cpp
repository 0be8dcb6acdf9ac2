/*
 * Tests TFrmLogin over a Staff table written by SetUp, where 101 and 102 get passwords and the
 * record 000 has none. Each test drives the dialog with key and mouse events, and BoxAnswerer
 * answers message boxes and nested dialogs and records their texts. heldElsewhere probes a second
 * table for the hold a login leaves, and TearDown logs out before closing so that no hold outlives
 * a test.
 */
#include "shell/login_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/login.h"
#include "company/passwords.h"
#include "shell/shell_testing.h"

namespace shell {
namespace {

class LoginDialogTest : public shell_testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    company::WriteStaffTable(dir.path() / "Installed", {{"101", "Jane Roe", 5, 90, ""}, {"102", "Sam Poe", 10, 80, ""}});
    ASSERT_TRUE(company::OpenStaffTable(host.session(), staff));
    staff.SetIndexName("EMPNUMBER");
    // Each record is put in edit, given its password and posted before any dialog reads the table.
    for (const auto& [id, password] : {std::pair{"101", "Rosebud 2024"}, std::pair{"102", "Sam"}}) {
      ASSERT_TRUE(staff.FindKey(id));
      staff.Edit();
      company::SetStaffPassword(staff, password);
      staff.Post();
    }
  }
  void TearDown() override {
    company::Logout(staff);
    staff.Close();
    ShellTest::TearDown();
  }
  // Another workstation's hold on a timekeeper.
  bool heldElsewhere(const std::string& id) {
    qn::TQnTable other("TblOther");
    if (!company::OpenStaffTable(host.session(), other)) return false;
    other.SetIndexName("EMPNUMBER");
    // The id is not held when it is absent or when the probe could edit it; only a refused edit
    // counts as held.
    if (!other.FindKey(id) || company::TryEdit(other, false)) return false;
    return true;
  }
  qn::TQnTable staff{"TblStaff"};
};

// The dialog has nothing to grow: it takes the size its controls need and cannot be
// resized (so that a window manager draws no resize bar under it), its buttons as far from
// the bottom edge as the controls are from the other edges.
TEST_F(LoginDialogTest, IsAsLargeAsItsControlsNeedAndNoLarger) {
  TFrmLogin dialog(host.session(), staff);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_EQ(dialog.size(), dialog.sizeHint());
  const QMargins margins = dialog.layout()->contentsMargins();
  const auto* ok = dialog.findChild<QPushButton*>("BtnOk");
  // bottom() is the last pixel row inside the button, hence the - 1: a height of 120 and a button
  // ending at row 107 give a gap of 12.
  EXPECT_EQ(dialog.height() - ok->geometry().bottom() - 1, margins.bottom());
  EXPECT_EQ(dialog.findChild<QLabel*>("Label3")->geometry().top(), margins.top());
}

TEST_F(LoginDialogTest, OffersTheLastLoginAndRefusesAWrongPasswordWithoutHoldingTheUser) {
  host.session().LastLoginName = "101";
  TFrmLogin dialog(host.session(), staff);
  dialog.show();
  auto* user = dialog.findChild<QComboBox*>("LupUser");
  auto* password = dialog.findChild<QLineEdit*>("EdPassword");
  auto* ok = dialog.findChild<QPushButton*>("BtnOk");
  EXPECT_EQ(dialog.windowTitle(), "User Login");
  EXPECT_EQ(dialog.findChild<QLabel*>("Label3")->text(), "Corrindel User Login.");
  // Three timekeepers are listed, 000 among them.
  EXPECT_EQ(user->count(), 3);
  EXPECT_EQ(user->currentText(), "101");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);

  shell_testing::BoxAnswerer boxes;
  QTest::keyClicks(password, "rosebud");
  // Lower-case typing shows in upper case through the dialog's textEdited handler.
  EXPECT_EQ(password->text(), "ROSEBUD");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(boxes.texts, std::vector<QString>{"Incorrect user password."});
  EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
  EXPECT_FALSE(heldElsewhere("101")) << "a refused password leaves no lock";
  EXPECT_TRUE(host.session().CurrentUserID.empty());

  // The appended text completes the stored password, and Return reaches Ok as the dialog's default
  // button.
  QTest::keyClicks(password, " 2024");
  QTest::keyClick(password, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(host.session().CurrentUserID, "101");
  EXPECT_EQ(host.session().CurrentUserLevel, 5);
  EXPECT_EQ(host.session().LastLoginName, "101");
  EXPECT_TRUE(heldElsewhere("101")) << "logged in: the record is held";
}

TEST_F(LoginDialogTest, AUserHeldElsewhereIsAlreadyLoggedIn) {
  qn::TQnTable elsewhere("TblElsewhere");
  ASSERT_TRUE(company::OpenStaffTable(host.session(), elsewhere));
  elsewhere.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(elsewhere.FindKey("102"));
  // A second table holding 102 in edit plays another workstation's login.
  elsewhere.Edit();
  host.session().LastLoginName = "nobody";
  TFrmLogin dialog(host.session(), staff);
  dialog.show();
  auto* user = dialog.findChild<QComboBox*>("LupUser");
  EXPECT_EQ(user->currentText(), "000") << "an unknown last login keeps the first record";
  user->setCurrentText("102");
  QTest::keyClicks(dialog.findChild<QLineEdit*>("EdPassword"), "sam");
  shell_testing::BoxAnswerer boxes;
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  EXPECT_EQ(boxes.texts, std::vector<QString>{"User 102 is already logged in."});
  EXPECT_TRUE(dialog.isVisible());
  // Releasing that hold lets the same Ok succeed, and 102's level of 10 becomes the session's.
  elsewhere.Cancel();
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(host.session().CurrentUserLevel, 10);
}

TEST_F(LoginDialogTest, AUserWithoutAPasswordChoosesOneBeforeGoingOn) {
  host.session().LastLoginName = "000";
  TFrmLogin dialog(host.session(), staff);
  dialog.show();
  // The answers to the password dialog, in turn: given up, typed differently, typed alike.
  const std::pair<const char*, const char*> answers[] = {{nullptr, nullptr}, {"first", "frist"}, {"first", "first"}};
  std::size_t asked = 0;
  QStringList titles;
  shell_testing::BoxAnswerer boxes;
  boxes.onModal = [&](QWidget* modal) {
    auto* input = modal->findChild<QLineEdit*>("InputEdit");
    // Modal windows without InputEdit, and any after the three answers, are left untouched here.
    if (!input || asked >= std::size(answers)) return;
    titles << modal->windowTitle();
    const auto [typed, again] = answers[asked++];
    if (!typed) return static_cast<QDialog*>(modal)->reject();
    QTest::keyClicks(input, typed);
    QTest::keyClicks(modal->findChild<QLineEdit*>("Edit1"), again);
    static_cast<QDialog*>(modal)->accept();
  };
  auto* ok = dialog.findChild<QPushButton*>("BtnOk");
  // First Ok: the login succeeds, the password is given up, Logout undoes the login and the dialog
  // stays open.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible()) << "given up: not logged in";
  EXPECT_FALSE(heldElsewhere("000"));
  // Second Ok: the mismatch is reported, the loop asks again, and the matching pair is stored.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(asked, 3u);
  EXPECT_EQ(titles, QStringList(3, "Choose a Password"));
  EXPECT_EQ(boxes.texts, std::vector<QString>{"The two passwords differ. Please type the new password twice."});
  EXPECT_TRUE(heldElsewhere("000")) << "logged in";
  EXPECT_TRUE(company::StaffPasswordMatches(staff, "FIRST"));
  company::Logout(staff);
  // Once a password is stored, an empty password no longer logs 000 in.
  EXPECT_EQ(company::Login(staff, host.session(), "000", ""), company::LoginResult::WrongPassword);
}

}  // namespace
}  // namespace shell
