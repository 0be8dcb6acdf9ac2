/*
 * Tests the login, the record lock that marks a logged-in user, and the menu rights check.
 * LoginTest installs the templates and a Staff table with timekeepers 101 and 102, whose passwords
 * are set afterwards. Whether a user is logged in is judged by a second component trying to edit
 * the record. A child process started through LoginChild.LogsIn acts as another workstation, and
 * it talks to the parent through "ready" and "end" marker files. MenuRightsTest writes intact and
 * damaged Menu tables and checks which level each key needs.
 */
#include "company/login.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "company/catalogue_testing.h"
#include "company/file_copy.h"
#include "company/helpers.h"
#include "company/layouts.h"
#include "company/menu_rights.h"
#include "company/passwords.h"
#include "company/table_writer.h"
#include "company/templates.h"

namespace company {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The installed folder with the administrator (no password) and two timekeepers whose
// passwords are set as the security dialog sets them.
void writeInstalled(const fs::path& installed) {
  WriteTemplates(installed);
  // Timekeeper 101 is at level 5 and 102 at level 10. Their passwords are blank here and set
  // below.
  WriteStaffTable(installed, {{"101", "Jane Roe", 5, 90, ""}, {"102", "Level Ten", 10, 80, ""}});
  Session session;
  session.InstalledFolder = installed;
  qn::TQnTable staff("TblSetPasswords");
  if (!OpenStaffTable(session, staff)) throw std::runtime_error("no Staff table");
  staff.SetIndexName("EMPNUMBER");
  // The passwords become "Pass-101-long" and "Pass-102-long". The cases type them in other letter
  // cases.
  for (const char* id : {"101", "102"}) {
    staff.FindKey(id);
    staff.Edit();
    SetStaffPassword(staff, std::string("Pass-") + id + "-long");
    staff.Post();
  }
}

bool waitFor(const fs::path& signal) {
  // The check polls every 10 ms for up to 60 s, and a timeout returns false so that a silent child
  // fails the test instead of hanging it.
  for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 60s;) {
    if (fs::exists(signal)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class LoginTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    writeInstalled(dir.path());
    session.InstalledFolder = dir.path();
    ASSERT_TRUE(OpenStaffTable(session, staff));
    staff.SetIndexName("EMPNUMBER");
  }
  void TearDown() override {
    // Logging out first releases any lock the test left before the table closes.
    Logout(staff);
    staff.Close();
    CatalogueFixture::TearDown();
  }
  LoginResult login(const std::string& id, const std::string& password) {
    // The ID is positioned on and then passed as the choice, as the login dialog does.
    PositionOnUser(staff, id);
    return Login(staff, session, id, password);
  }
  // True when another component (another window, as another workstation would) can take
  // the record's lock: nobody is logged in as the user.
  bool recordFree(const std::string& id) {
    // A separate component competes for the record's lock as another workstation would. Not
    // finding the ID also counts as not free, and Cancel drops the trial lock again.
    qn::TQnTable other("TblOther");
    if (!OpenStaffTable(session, other)) return false;
    other.SetIndexName("EMPNUMBER");
    if (!other.FindKey(id) || !TryEdit(other, false)) return false;
    other.Cancel();
    return true;
  }

  Session session;
  qn::TQnTable staff{"TblStaff"};
};

TEST_F(LoginTest, PasswordsAreComparedWithoutCaseAndAWrongOneHoldsNoLock) {
  // Passwords compare without case. "Pass-101", a prefix, and the empty text both fail for 101.
  // 000 has no password, so only the empty text logs it in, at level 9.
  struct Case {
    std::string id, password;
    LoginResult result;
  } cases[] = {
      {"101", "PASS-101-LONG", LoginResult::LoggedIn}, {"101", "pass-101-long", LoginResult::LoggedIn},
      {"101", "Pass-101", LoginResult::WrongPassword}, {"101", "", LoginResult::WrongPassword},
      {"000", "", LoginResult::LoggedIn},              {"000", "x", LoginResult::WrongPassword},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh session, so a refusal can be seen to leave the ID empty and
    // the level at 0.
    Session fresh;
    fresh.InstalledFolder = session.InstalledFolder;
    PositionOnUser(staff, c.id);
    EXPECT_EQ(Login(staff, fresh, c.id, c.password), c.result) << c.id << " " << c.password;
    if (c.result == LoginResult::LoggedIn) {
      EXPECT_FALSE(recordFree(c.id)) << "the login holds the record";
      EXPECT_EQ(fresh.CurrentUserID, c.id);
      EXPECT_EQ(fresh.LastLoginName, c.id);
      EXPECT_EQ(fresh.CurrentUserLevel, c.id == "000" ? 9 : 5);
      Logout(staff);
    } else {
      EXPECT_TRUE(fresh.CurrentUserID.empty());
      EXPECT_EQ(fresh.CurrentUserLevel, 0);
    }
    // After every case the record must be free, since Logout releases a login and a refusal holds
    // nothing.
    EXPECT_TRUE(recordFree(c.id)) << c.id << " " << c.password;
  }
}

TEST_F(LoginTest, AUserWithoutAPasswordChoosesOneAndStaysLoggedIn) {
  ASSERT_EQ(login("000", ""), LoginResult::LoggedIn);
  EXPECT_FALSE(HasPassword(staff));
  // An empty password stores nothing, and HasPassword stays false.
  EXPECT_FALSE(SetFirstPassword(staff, "")) << "an empty password is no password";
  EXPECT_FALSE(HasPassword(staff));
  // The record is posted and taken into edit again, so the user remains locked in.
  EXPECT_TRUE(SetFirstPassword(staff, "Admin Pass"));
  EXPECT_FALSE(recordFree("000")) << "still logged in";
  EXPECT_EQ(session.CurrentUserID, "000");
  Logout(staff);
  // Once a password is stored, the empty text no longer logs 000 in, and the stored one matches in
  // lower case.
  EXPECT_EQ(login("000", ""), LoginResult::WrongPassword);
  EXPECT_EQ(login("000", "admin pass"), LoginResult::LoggedIn);
}

// The table must stand on the chosen ID: a failed search leaves it on the user before.
TEST_F(LoginTest, OnlyTheSelectedUsersRecordLogsIn) {
  // tableOn is where FindKey leaves the table and selected is what the user chose, which mimics a
  // search that failed and left the table on someone else. With 102's own password and 101 chosen,
  // the result is still NoUser, because the ID is checked before the password.
  struct Case {
    std::string what, tableOn, selected, password;
    LoginResult result;
  } cases[] = {
      {"the chosen record", "101", "101", "pass-101-long", LoginResult::LoggedIn},
      {"blanks around the choice", "101", " 101 ", "pass-101-long", LoginResult::LoggedIn},
      {"an ID the search did not find", "000", "999", "", LoginResult::NoUser},
      {"another user's record", "000", "101", "", LoginResult::NoUser},
      {"another user's record, its password", "102", "101", "Pass-102-long", LoginResult::NoUser},
      {"nobody chosen", "000", "", "", LoginResult::NoUser},
  };
  for (const Case& c : cases) {
    Session fresh;
    // "previous" shows that a refusal does not overwrite the session.
    fresh.CurrentUserID = "previous";
    ASSERT_TRUE(staff.FindKey(c.tableOn)) << c.what;
    EXPECT_EQ(Login(staff, fresh, c.selected, c.password), c.result) << c.what;
    if (c.result == LoginResult::LoggedIn) {
      EXPECT_EQ(fresh.CurrentUserID, c.tableOn) << c.what;
      Logout(staff);
    } else {
      EXPECT_EQ(fresh.CurrentUserID, "previous") << c.what;
      EXPECT_EQ(fresh.CurrentUserLevel, 0) << c.what;
    }
    // Checks that a refusal took no lock on the record the table stood on.
    EXPECT_TRUE(recordFree(c.tableOn)) << c.what;
  }
}

TEST_F(LoginTest, AUserLoggedInElsewhereIsRefused) {
  // A second component in the same process holds 101's login, which refuses the fixture's
  // component.
  qn::TQnTable elsewhere("TblElsewhere");
  ASSERT_TRUE(OpenStaffTable(session, elsewhere));
  elsewhere.SetIndexName("EMPNUMBER");
  Session other;
  ASSERT_EQ(Login(elsewhere, other, PositionOnUser(elsewhere, "101"), "pass-101-long"), LoginResult::LoggedIn);
  EXPECT_EQ(login("101", "pass-101-long"), LoginResult::AlreadyLoggedIn);
  EXPECT_EQ(LoginMessage(LoginResult::AlreadyLoggedIn, "101"), "User 101 is already logged in.");
  EXPECT_TRUE(session.CurrentUserID.empty());
  // The lock is per record, so 102 still logs in while 101 is held.
  EXPECT_EQ(login("102", "Pass-102-Long"), LoginResult::LoggedIn) << "another user may log in";
  Logout(staff);
  Logout(elsewhere);
  // Once the other component logs out, 101 can log in here.
  EXPECT_EQ(login("101", "pass-101-long"), LoginResult::LoggedIn);
}

TEST_F(LoginTest, TheLastLoginIsOfferedAndAMissingOneKeepsThePlace) {
  EXPECT_EQ(PositionOnUser(staff, "102"), "102");
  // 999 is not found, so the table stays on 102 and returns it. The empty ID then does no search
  // at all.
  EXPECT_EQ(PositionOnUser(staff, "999"), "102");
  EXPECT_EQ(PositionOnUser(staff, ""), "102");
  // With nobody chosen the result is NoUser, whatever password is typed.
  EXPECT_EQ(Login(staff, session, "", "x"), LoginResult::NoUser);
  EXPECT_EQ(LoginMessage(LoginResult::NoUser, ""), "Please select a user.");
  EXPECT_EQ(LoginMessage(LoginResult::WrongPassword, "101"), "Incorrect user password.");
}

// A second workstation: logs in as the user named in the arguments and keeps the login
// until told to end (or killed). A wrong password given as a third argument is tried first,
// and the process reports after it.
TEST(LoginChild, LogsIn) {
  // This test only runs when startChild launches it with the role "login".
  if (testing_support::childRole() != "login") GTEST_SKIP() << "runs only as a child of the login tests";
  const std::vector<std::string> args = testing_support::childArgs();
  // The arguments are, in order: the installed folder, the marker folder, the ID, the password,
  // and a wrong password (empty: none).
  const std::string &installed = args.at(0), &signals = args.at(1), &id = args.at(2), &password = args.at(3),
                    &wrong = args.at(4);
  testing_support::startIndexedEngine();
  Session session;
  session.InstalledFolder = installed;
  qn::TQnTable staff("TblStaff");
  // The exit codes 3 to 6 tell the parent, through waitChild, which step of the child failed.
  if (!OpenStaffTable(session, staff)) std::_Exit(3);
  staff.SetIndexName("EMPNUMBER");
  // With a wrong password the child only checks the refusal and never logs in, so it should hold
  // nothing.
  if (!wrong.empty() && Login(staff, session, PositionOnUser(staff, id), wrong) != LoginResult::WrongPassword)
    std::_Exit(4);
  if (wrong.empty() && Login(staff, session, PositionOnUser(staff, id), password) != LoginResult::LoggedIn)
    std::_Exit(5);
  // "ready" is written only after the login or refusal, so the parent tests against the settled
  // state.
  std::ofstream(signals + "/ready").close();
  // std::_Exit skips destructors and teardown, so the child never cancels its edit. Only the
  // process ending frees the record.
  if (!waitFor(signals + "/end")) std::_Exit(6);
  std::_Exit(0);
}

TEST_F(LoginTest, AnotherProcessHoldsTheLoginUntilItEndsOrIsKilled) {
  // Each ending gets its own marker folder, so the files from the first pass cannot satisfy the
  // second.
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    const fs::path signals = dir.path() / (killed ? "killed" : "ended");
    fs::create_directories(signals);
    const int child = testing_support::startChild("LoginChild.LogsIn", "login",
                                                  {session.InstalledFolder.string(), signals.string(), "101", "PASS-101-LONG", ""});
    ASSERT_TRUE(waitFor(signals / "ready"));
    EXPECT_EQ(login("101", "pass-101-long"), LoginResult::AlreadyLoggedIn);
    // Another user logs in while 101 is held elsewhere.
    EXPECT_EQ(login("000", ""), LoginResult::LoggedIn);
    Logout(staff);
    if (killed) {
      ::kill(child, SIGKILL);
      // waitChild reports a killed child as 128 plus the signal number: 128 + 9 = 137 for SIGKILL.
      EXPECT_EQ(testing_support::waitChild(child), 128 + SIGKILL);
    } else {
      std::ofstream(signals / "end").close();
      EXPECT_EQ(testing_support::waitChild(child), 0);
    }
    // After either ending, the lock is gone and 101 logs in here.
    EXPECT_EQ(login("101", "pass-101-long"), LoginResult::LoggedIn);
    Logout(staff);
  }
}

TEST_F(LoginTest, AWrongPasswordInAnotherProcessLeavesNoLock) {
  const fs::path signals = dir.path() / "wrong";
  fs::create_directories(signals);
  const int child = testing_support::startChild(
      "LoginChild.LogsIn", "login", {session.InstalledFolder.string(), signals.string(), "101", "unused", "typo"});
  ASSERT_TRUE(waitFor(signals / "ready"));
  // While the child is still alive, its refused login has left the record free.
  EXPECT_EQ(login("101", "Pass-101-Long"), LoginResult::LoggedIn);
  std::ofstream(signals / "end").close();
  EXPECT_EQ(testing_support::waitChild(child), 0);
}

// The rights check, over the installed Menu table as shipped and as damaged.
class MenuRightsTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    WriteTemplates(dir.path());
    session.InstalledFolder = dir.path();
  }
  // The installed Menu table with the shipped rows but `without`, and `key` at `level`.
  void writeMenu(const std::string& without, const std::string& key, int level) {
    // The shipped rights are copied, with `without` left out and `key` given `level`. The index is
    // built so that the "Key" tag can be set.
    TableWriter menu(dir.path(), "Menu.dbf", Layout(Table::Menu));
    for (const MenuRight& right : DefaultMenuRights()) {
      if (right.key == without) continue;
      menu.text("MENU_KEY", right.key).number("MENU_ACCES", right.key == key ? level : right.level).append();
    }
    menu.buildIndex();
    menu.close();
  }
  bool check(qn::TQnTable* menu, int userLevel, const std::string& key) {
    session.CurrentUserLevel = userLevel;
    // Each message the check would show is collected, so a silent pass can be told from a refusal.
    return CheckMenuRights(menu, session, key, [this](const std::string& text) { refusals.push_back(text); });
  }
  Session session;
  std::vector<std::string> refusals;
};

TEST_F(MenuRightsTest, TheUserLevelMeetsTheKeyLevelAndMissingRowsFailClosed) {
  writeMenu("S10", "C10", 4);  // C10 is shipped at 1: the table's own level counts; S10 at 8
  qn::TQnTable menu("TblMenu");
  ASSERT_TRUE(OpenMenuTable(session, menu));
  menu.SetIndexName("Key");
  struct Case {
    std::string what, key;
    int userLevel;
    bool allowed;
  } cases[] = {
      {"equal level", "C10", 4, true},
      {"one below", "C10", 3, false},
      {"higher level", "F10", 9, true},
      {"level 10 passes every key", "F10", 10, true},
      {"missing key at the template's level", "S10", 8, true},
      {"missing key below the template's level", "S10", 7, false},
      {"key nobody knows needs level 9", "Z99", 8, false},
  };
  // A refusal must show exactly one kInsufficientRights message, and a pass must show none.
  for (const Case& c : cases) {
    refusals.clear();
    EXPECT_EQ(check(&menu, c.userLevel, c.key), c.allowed) << c.what;
    EXPECT_EQ(refusals, c.allowed ? std::vector<std::string>{} : std::vector<std::string>{kInsufficientRights}) << c.what;
  }
}

// A level that would let everyone in is damage: the template's level counts instead.
TEST_F(MenuRightsTest, ABlankZeroOrNegativeLevelUsesTheShippedLevel) {
  {
    TableWriter menu(dir.path(), "Menu.dbf", Layout(Table::Menu));
    // Damaged levels fall back to the shipped ones: F10 blank needs 9, S10 at 0 needs 8, C12 at -5
    // needs 7. R10 at a positive 6 is taken as written.
    menu.text("MENU_KEY", "F10").append();  // blank level
    menu.text("MENU_KEY", "S10").number("MENU_ACCES", 0).append();
    menu.text("MENU_KEY", "C12").number("MENU_ACCES", -5).append();
    menu.text("MENU_KEY", "R10").number("MENU_ACCES", 6).append();
    menu.buildIndex();
    menu.close();
  }
  qn::TQnTable menu("TblMenu");
  ASSERT_TRUE(OpenMenuTable(session, menu));
  menu.SetIndexName("Key");
  struct Case {
    std::string key;
    int required;
  } cases[] = {{"F10", 9}, {"S10", 8}, {"C12", 7}, {"R10", 6}};
  // Each key passes exactly at its required level and fails one below it.
  for (const Case& c : cases) {
    EXPECT_EQ(RequiredLevel(&menu, c.key), c.required) << c.key;
    EXPECT_FALSE(check(&menu, c.required - 1, c.key)) << c.key;
    EXPECT_TRUE(check(&menu, c.required, c.key)) << c.key;
  }
}

TEST_F(MenuRightsTest, AnEmptyOrMissingMenuTableUsesTheShippedLevels) {
  // The Menu table is written with no rows at all.
  TableWriter(dir.path(), "Menu.dbf", Layout(Table::Menu)).close();
  qn::TQnTable menu("TblMenu");
  ASSERT_TRUE(OpenMenuTable(session, menu));
  menu.SetIndexName("Key");
  ASSERT_EQ(menu.RecordCount(), 0);
  // An empty table and a null table both fall back to the shipped levels.
  for (qn::TQnTable* table : {&menu, static_cast<qn::TQnTable*>(nullptr)}) {
    EXPECT_TRUE(check(table, 1, "C10")) << "shipped at 1";
    EXPECT_FALSE(check(table, 8, "F10")) << "shipped at 9";
    EXPECT_TRUE(check(table, 9, "F10"));
  }
  menu.Close();
  EXPECT_FALSE(check(&menu, 7, "S10")) << "a closed table: shipped at 8";
  // With both the installed Menu table and its Startfiles copy removed, opening throws
  // FileCopyError. The unopened component still gets the shipped levels: O40 is refused at 8, and
  // R10 passes at 3.
  for (const fs::path& file : {dir.path() / "Menu.dbf", dir.path() / "Startfiles" / "Menu.dbf"}) fs::remove(file);
  qn::TQnTable missing("TblMissingMenu");
  EXPECT_THROW(OpenMenuTable(session, missing), FileCopyError);
  EXPECT_FALSE(check(&missing, 8, "O40"));
  EXPECT_TRUE(check(&missing, 3, "R10"));
}

}  // namespace
}  // namespace company
