/*
 * Drives the remote time-entry window and its maintenance list windows with Qt Test the way a user
 * would. Each test runs against a small tab-separated data file that the fixture writes to a
 * temporary folder beforehand. The fixture points the settings folder into that temporary folder
 * and replaces the message box and the file chooser with callbacks: each message is recorded and
 * answered with the preset `answer`, and each chooser returns `chosen`. Tests click buttons, type
 * into lookups and leave boxes by Tab, then check the form's text, the slip table, the file on
 * disk or the settings written at close. `answer` and `chosen` must be set before the action that
 * asks, because the callbacks read them only at the moment they are called.
 */
#include "fieldclock/remote_window.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <iostream>

#include "company/helpers.h"
#include "fieldclock/remote_list_window.h"
#include "fieldclock/ui_remote_list_window.h"
#include "fieldclock/ui_remote_window.h"
#include "platform/os/replacing_file.h"
#include "tests/file_bytes.h"
#include "ui/db_navigator.h"
#include "ui/ui_testing.h"

namespace fieldclock {
namespace {

// Bracketed sections with CRLF line ends and tab-separated records. The terminology section
// renames the client to Matter, which the tests expect in labels, titles and grid headers. C2
// offers two rates, so its rate list has two entries, while the form shows C1 as Fixed Amount. The
// slip section is empty, so tests append slips to this text when they need some.
const std::string kFile =
    "[Terminology]\r\nClient=Matter\r\nClients=Matters\r\n[Company Settings]\r\nCompanyName=Acme\r\n[Clients]\r\n"
    "C1\tFixed Co\t\t\t\t\t\t\t\t\tY\tO\t100\t0\t0\t0\t0\tStandard\t\t\t\t\t1\t4\r\n"
    "C2\tHourly Co\t\t\t\t\t\t\t\t\tY\tO\t100\t120\t0\t0\t0\tStandard\tSenior\t\t\t\t1\t1\r\n"
    "[Activities]\r\n"
    "RES\tResearch\tY\tO\t250\t2\t0\t90\t0\t0\t0\t0\tHourly\t\t\t\t\t1\r\n"
    "TRV\tTravel\tN\tO\t0\t1\t0\t0\t0\t0\t0\t0\t\t\t\t\t\t3\r\n"
    "[Timekeepers]\r\nAnn Lee\tAL\tO\t200\t0\t0\t0\t0\tPartner\t\t\t\t\r\n"
    "[Projects]\r\nP1\tAudit\tC1\tO\r\nP2\tMove\tC2\tO\r\n[Slips]\r\n";

class RemoteWindowTest : public ui_testing::KitTest {
 protected:
  // Each test gets a fresh copy of the data file, so a test that saves or deletes slips cannot
  // affect another.
  void SetUp() override {
    KitTest::SetUp();
    // Settings are written under dir/config, so tests can read the saved configuration there and
    // every test starts with none. TearDown unsets the variable again so later tests do not
    // inherit it.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir.path() / "config").string()));
    // The blank in the name checks that paths with spaces reach titles and messages whole.
    path = dir.path() / "field data.tim";
    ASSERT_EQ(os::replaceFileContents(path, kFile), 0);
  }
  void TearDown() override {
    qunsetenv("XDG_CONFIG_HOME");
    KitTest::TearDown();
  }
  // The first callback stands in for the message box: it appends the text to `messages` and
  // returns the current `answer`. The second stands in for the file chooser and returns `chosen`
  // whatever it is asked; an empty `chosen` acts as a cancelled choice, which the Save As tests
  // rely on.
  RemoteDialogs dialogs() {
    return {[this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
              messages.push_back(text.toStdString());
              return answer;
            },
            [this](bool, const QString&) { return chosen; }};
  }
  // Builds the window with the recording dialogs and shows it before returning, so clicks and key
  // presses reach its widgets.
  std::unique_ptr<TFrmRemote> open(const std::string& file) {
    auto window = std::make_unique<TFrmRemote>(file, dialogs());
    showActive(*window);
    return window;
  }
  // Types the start of a key into a lookup, as a new search (not a continued one).
  static void choose(QComboBox* lookup, const char* text) {
    // The extra 50 ms is a margin over the keyboard search interval. Without the wait, text typed
    // right after an earlier choose would extend that search and pick the wrong record.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    lookup->setFocus();
    QTest::keyClicks(lookup, text);
  }
  // Leaves the box the way the user does, so its exit rules run.
  static void leave(QWidget* box) {
    QTest::keyClick(box, Qt::Key_Tab);
    // Processing events lets the focus-out handling finish before the caller checks the
    // reformatted text.
    QApplication::processEvents();
  }
  // Returns the empty string when nothing was asked, so comparisons never index an empty vector.
  std::string last() const { return messages.empty() ? std::string() : messages.back(); }

  // Set by SetUp to the data file inside the temporary folder.
  std::filesystem::path path;
  // Every message text shown during the test, in order; tests clear it before the step they check.
  std::vector<std::string> messages;
  // What every message box returns; Yes unless a test changes it before the question.
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  // What the file chooser returns; empty means the user cancelled.
  QString chosen;
};

TEST_F(RemoteWindowTest, HoursTimesRateAndTheChecksBeforeSaving) {
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  EXPECT_EQ(window->windowTitle().toStdString(), "Field CLOCK - " + path.string());
  EXPECT_EQ(f.LblClient->text(), "Matter:");
  EXPECT_EQ(f.EdClient->text(), "No Matter Selected");

  // With no slips, Edit and Delete only report; each answer is the last recorded message.
  QTest::mouseClick(f.BtnEdit, Qt::LeftButton);
  EXPECT_EQ(last(), "There are no slips to edit.  Select the New Slip button to create a new Time/Expense slip entry.");
  QTest::mouseClick(f.BtnDelete, Qt::LeftButton);
  EXPECT_EQ(last(), "There are no slips to delete.");

  // New switches the form into adding mode and disables New until the slip is saved or cancelled.
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  EXPECT_EQ(window->SlipMode(), "Adding");
  EXPECT_FALSE(f.BtnNew->isEnabled());
  // An empty form is refused on its activity first.
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  EXPECT_EQ(last(), "The Form is incomplete.  An Activity must be assigned to this slip prior to saving.");

  // Choosing the client fills the rate sources with the client's two rates, and the hourly rate
  // starts at the first one.
  choose(f.DBLupClient, "C2");
  EXPECT_EQ(f.EdClient->text(), "Hourly Co");
  EXPECT_EQ(f.CmBxRateSource->currentText(), "Client Rates");
  ASSERT_EQ(f.CmBxRates->count(), 2);
  EXPECT_EQ(f.CmBxRates->itemText(1), "$120.00 - Senior");
  EXPECT_EQ(f.EdHourlyRate->text(), "$100.00");  // the client's default rate
  choose(f.DBLupActivity, "R");
  choose(f.DBLupTimekeeper, "A");
  EXPECT_TRUE(f.CkBxTaxable->isChecked());
  // 1:45 is read as hours and minutes, so 1 + 45/60 = 1.75 hours; at the client's $100.00 rate
  // that gives 1.75 × 100 = $175.00.
  ui_testing::KitTest::retype(f.EdTotalTime, "1:45");
  leave(f.EdTotalTime);
  EXPECT_EQ(f.EdTotalTime->text(), "1.75");
  EXPECT_EQ(f.EdBillingTotal->text(), "$175.00");

  // P1 belongs to C1, so the save must stop before any record is written.
  choose(f.DBLupProject, "P1");  // a project of the other client
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  EXPECT_EQ(last(), "The selected project does not belong to the selected client.  Please select another project.");
  // The slip count proves that the refused save left the table untouched.
  EXPECT_EQ(window->tables().VSlips.RecordCount(), 0);

  choose(f.DBLupProject, "P2");
  // A fixed date lets the next slip's default date be checked exactly.
  f.DBDate->setDate(QDate(2026, 3, 15));
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  EXPECT_EQ(window->SlipMode(), "");
  ASSERT_EQ(window->tables().VSlips.RecordCount(), 1);
  EXPECT_EQ(window->tables().VSlips.GetRealField("SL_TOTAL"), 175.0);
  EXPECT_EQ(window->tables().VSlips.GetRealField("SL_HOURS"), 1.75);

  // A typed rate not in the list joins it as a one-time rate.
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  EXPECT_EQ(f.DBDate->date(), QDate(2026, 3, 15));  // the date of the last save
  // 75 is not among the client's rates, so leaving the box formats it as currency and adds it to
  // the list as a one-time rate.
  ui_testing::KitTest::retype(f.EdHourlyRate, "75");
  leave(f.EdHourlyRate);
  EXPECT_EQ(f.EdHourlyRate->text(), "$75.00");
  EXPECT_EQ(f.CmBxRates->currentText(), "  $75.00 - One-Time Rate");

  // An expense activity's slip carries its total as the expense amount.
  choose(f.DBLupActivity, "T");
  // The one-time $75.00 rate stays on this slip, so 2 hours give 2 × 75 = $150.00.
  ui_testing::KitTest::retype(f.EdTotalTime, "2");
  leave(f.EdTotalTime);
  EXPECT_EQ(f.EdBillingTotal->text(), "$150.00");
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  ASSERT_EQ(window->tables().VSlips.RecordCount(), 2);
  // Last moves to the newest slip, so the field read is the expense slip's, not the first one's.
  window->tables().VSlips.Last();
  EXPECT_EQ(window->tables().VSlips.GetRealField("SL_EXPAMT"), 150.0);
  // The streamed first error shows which internal error appeared if the check fails.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The activity is chosen before the client, so the fixed-amount rules must apply when the client
// comes second.
TEST_F(RemoteWindowTest, FixedAmountClientsAndEditingASlip) {
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  choose(f.DBLupActivity, "R");
  choose(f.DBLupClient, "C1");
  EXPECT_EQ(f.CmBxRateSource->currentText(), "Fixed Amount");
  EXPECT_EQ(f.EdHourlyRate->text(), "$0.00");
  EXPECT_EQ(f.EdBillingTotal->text(), "$250.00");
  // A fixed amount leaves no rate to choose, so both rate controls are disabled and only the total
  // can be typed.
  EXPECT_FALSE(f.EdHourlyRate->isEnabled());
  EXPECT_FALSE(f.CmBxRates->isEnabled());
  EXPECT_TRUE(f.EdBillingTotal->isEnabled());
  choose(f.DBLupTimekeeper, "A");
  choose(f.DBLupProject, "P1");
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  ASSERT_EQ(window->tables().VSlips.RecordCount(), 1);

  // Editing shows the slip again and rewrites it.
  QTest::mouseClick(f.BtnEdit, Qt::LeftButton);
  EXPECT_EQ(window->SlipMode(), "Editing");
  EXPECT_EQ(f.DBLupClient->key(), "C1");
  EXPECT_EQ(f.DBLupProject->key(), "P1");
  EXPECT_EQ(f.EdProject->text(), "Audit");
  EXPECT_EQ(f.EdBillingTotal->text(), "$250.00");
  // The total typed over the fixed amount replaces it when saved; the record count stays at one,
  // so the slip is rewritten rather than appended.
  ui_testing::KitTest::retype(f.EdBillingTotal, "300");
  leave(f.EdBillingTotal);
  EXPECT_EQ(f.EdBillingTotal->text(), "$300.00");
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  EXPECT_EQ(window->tables().VSlips.RecordCount(), 1);
  EXPECT_EQ(window->tables().VSlips.GetRealField("SL_TOTAL"), 300.0);

  // Delete removes the slip without a confirmation; the empty message list proves that no dialog
  // appeared.
  QTest::mouseClick(f.BtnDelete, Qt::LeftButton);  // no question asked
  EXPECT_TRUE(window->tables().VSlips.IsEmpty());
  EXPECT_TRUE(messages.empty()) << last();
}

TEST_F(RemoteWindowTest, WithoutAFileEveryDataCommandSaysSo) {
  // An empty name with no settings saved yet starts the window without a data file.
  auto window = open("");
  const std::string noFile =
      "A Field Clock Entry data file has not been opened.  You must first open a data file before selecting this "
      "option.  Select Open from the File Menu to open a data file.";
  Ui::TFrmRemote& f = window->form();
  // Each data command is checked on its own; the message list is cleared first so the result
  // belongs to that command, and the action's text names it on failure.
  for (QAction* action : {f.Save1, f.SaveAs1, f.EditClients1, f.EditActivities1, f.EditProjects1}) {
    messages.clear();
    action->trigger();
    EXPECT_EQ(last(), noFile) << action->text().toStdString();
  }
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  EXPECT_EQ(last(), noFile);
  EXPECT_EQ(window->SlipMode(), "");

  // Open loads the chosen file; Save As cancelled changes nothing.
  chosen = QString::fromStdString(path.string());
  f.OpenRemoteData1->trigger();
  EXPECT_EQ(window->RemoteFileName(), path.string());
  EXPECT_EQ(window->tables().VClients.RecordCount(), 2);
  // Clearing `chosen` makes the Save As chooser return nothing, which counts as a cancel.
  chosen.clear();
  f.SaveAs1->trigger();
  EXPECT_EQ(window->windowTitle().toStdString(), "Field CLOCK - " + path.string());
  // The file must match kFile byte for byte, so the cancelled Save As neither wrote to it nor
  // changed the title.
  EXPECT_EQ(testing_support::ReadWholeFile(path), kFile);  // nothing written
}

// Opening another file over unsaved entries asks the question of the close: Cancel stays,
// No lets them go, Yes saves the slip on the form and the file before the other opens.
TEST_F(RemoteWindowTest, OpenAsksBeforeUnsavedEntriesAreLeft) {
  const std::filesystem::path other = dir.path() / "other.tim";
  ASSERT_EQ(os::replaceFileContents(other, kFile), 0);
  // Counts the lines after the slips header, which gives one per saved slip; 9 is the length of
  // "[Slips]\r\n" (7 characters plus CR and LF).
  const auto slipsIn = [](const std::filesystem::path& file) {
    const std::string text = testing_support::ReadWholeFile(file);
    const std::string tail = text.substr(text.find("[Slips]\r\n") + 9);
    return std::count(tail.begin(), tail.end(), '\n');
  };
  // One row per case: the answer to the slip question, whether the form's slip passes its checks,
  // which file must be open afterwards, and how many slips the first file holds afterwards.
  const struct {
    QMessageBox::StandardButton answer;
    bool complete;  // the slip on the form passes its checks
    std::string openAfter;
    long slipsSaved;
  } cases[] = {{QMessageBox::Cancel, true, path.string(), 0},
               {QMessageBox::No, true, other.string(), 0},
               {QMessageBox::Yes, false, path.string(), 0},  // the form's refusal keeps the file open
               {QMessageBox::Yes, true, other.string(), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer) + (c.complete ? " complete" : " incomplete"));
    // The file is rewritten each round, because the last case saves two slips into it.
    ASSERT_EQ(os::replaceFileContents(path, kFile), 0);
    auto window = open(path.string());
    Ui::TFrmRemote& f = window->form();
    // Round 0 is saved into the table; round 1 stays on the form in adding mode, so Open meets
    // both a stored slip and one still being entered.
    for (int slip = 0; slip < 2; ++slip) {  // one stored in the tables, one left on the form
      QTest::mouseClick(f.BtnNew, Qt::LeftButton);
      choose(f.DBLupClient, "C2");
      choose(f.DBLupActivity, "R");
      choose(f.DBLupTimekeeper, "A");
      // Choosing P1, which belongs to the other client, makes the slip fail its checks when Yes
      // tries to save it.
      if (slip == 1 && !c.complete) choose(f.DBLupProject, "P1");  // the other client's
      ui_testing::KitTest::retype(f.EdTotalTime, "1:00");
      leave(f.EdTotalTime);
      if (slip == 0) QTest::mouseClick(f.BtnSave, Qt::LeftButton);
    }
    ASSERT_EQ(window->tables().VSlips.RecordCount(), 1);
    messages.clear();
    answer = c.answer;
    chosen = QString::fromStdString(other.string());
    f.OpenRemoteData1->trigger();
    // The question about the slip on the form must come first, before any question about the file.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Do you want to save changes to this Time Slip?");
    EXPECT_EQ(window->RemoteFileName(), c.openAfter);
    // For Cancel and No the file keeps its empty slip section; for Yes with a complete slip it
    // holds the stored slip and the one from the form, 1 + 1 = 2.
    EXPECT_EQ(slipsIn(path), c.slipsSaved);
    // When the old file stays open, the slip must remain on the form in adding mode and the table
    // must keep only the stored slip.
    if (c.openAfter == path.string()) {
      EXPECT_EQ(window->SlipMode(), "Adding") << "the slip stays on the form";
      EXPECT_EQ(window->tables().VSlips.RecordCount(), 1);
    }

    // Nothing entered since: the next open asks nothing.
    if (c.openAfter == other.string()) {
      // After a Yes or No the other file is open and nothing has changed since, so opening the
      // first file again must ask nothing.
      messages.clear();
      chosen = QString::fromStdString(path.string());
      f.OpenRemoteData1->trigger();
      EXPECT_EQ(messages, std::vector<std::string>{});
      EXPECT_EQ(window->RemoteFileName(), path.string());
    }
    // No to the close's question discards the form, so close does not wait on the dialog or save
    // into the file for the next case.
    answer = QMessageBox::No;  // the close's own question lets the form go
    window->close();
  }
}

// Adding and then deleting a slip leaves no slip on the form but a table that differs from the
// file, so Open asks about the file only.
TEST_F(RemoteWindowTest, AfterADeleteOpenAsksAboutTheFileNotASlip) {
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  choose(f.DBLupClient, "C2");
  choose(f.DBLupActivity, "R");
  choose(f.DBLupTimekeeper, "A");
  ui_testing::KitTest::retype(f.EdTotalTime, "1:00");
  leave(f.EdTotalTime);
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  QTest::mouseClick(f.BtnDelete, Qt::LeftButton);
  ASSERT_TRUE(window->tables().VSlips.IsEmpty());
  ASSERT_TRUE(window->SlipMode().empty());
  messages.clear();
  answer = QMessageBox::Cancel;
  chosen = QString::fromStdString((dir.path() / "other.tim").string());
  f.OpenRemoteData1->trigger();
  // The one question names the file, and Cancel keeps that file open.
  EXPECT_EQ(messages, std::vector<std::string>{"Do you want to save the changes to " + path.string() + "?"});
  EXPECT_EQ(window->RemoteFileName(), path.string());
}

TEST_F(RemoteWindowTest, TheListTakesTheWindowsHeightAndTheFormKeepsItsOwn) {
  std::string slips;
  // Twelve slips dated 20261201 to 20261212; days below 10 get a leading zero so each date keeps
  // eight digits.
  for (int i = 1; i <= 12; ++i)
    slips += "C2\tRES\t90\t202612" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
             "\t1\t90\t0\tAL\t2\tP2\tN\t0\tN\tnote\r\n";
  ASSERT_EQ(os::replaceFileContents(path, kFile + slips), 0);
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  QTableView* list = f.QnGridSlips->view();
  // The number of whole rows that fit is the viewport height divided by the row height.
  const int rowsShown = list->viewport()->height() / list->verticalHeader()->defaultSectionSize();
  EXPECT_GE(rowsShown, 8) << "at the first start";
  // The distance from the first label to the last one is the form's height, and later steps
  // compare against it.
  const int formHeight = f.LblNote->geometry().bottom() - f.LblClient->geometry().top();

  // Hiding the list shrinks the window to its form-only height and leaves the form's rows where
  // they were.
  QTest::mouseClick(f.BtnDetail, Qt::LeftButton);
  EXPECT_EQ(window->height(), 345);
  EXPECT_EQ(f.LblNote->geometry().bottom() - f.LblClient->geometry().top(), formHeight);
  // The window is stretched while the list is hidden; the form's rows must not spread to fill the
  // extra height.
  window->resize(window->width(), 900);
  QApplication::processEvents();
  EXPECT_EQ(f.LblNote->geometry().bottom() - f.LblClient->geometry().top(), formHeight) << "the rows stay together";

  // With the list shown again, extra height goes to the list, which must then show more rows than
  // at the start.
  QTest::mouseClick(f.BtnDetail, Qt::LeftButton);
  window->resize(window->width(), 900);
  QApplication::processEvents();
  EXPECT_EQ(f.LblNote->geometry().bottom() - f.LblClient->geometry().top(), formHeight);
  EXPECT_GT(list->viewport()->height() / list->verticalHeader()->defaultSectionSize(), rowsShown) << "the list grows";
}

// Every title shows whole, a code's column is as wide as the longest code of its list, also
// before any slip uses it, and the columns up to Taxable are in sight at the first size.
TEST_F(RemoteWindowTest, EveryColumnFitsItsTitleAndTheLongestCode) {
  const std::string code = "ANDERSON-WWWWWWWWWW";
  std::string file = kFile;
  // Replaces the two characters "P2" with the long code, so the project column's width must come
  // from the code list, even though no slip uses that project.
  file.replace(file.find("P2\tMove\tC2"), 2, code);
  ASSERT_EQ(os::replaceFileContents(path, file), 0);
  auto window = open(path.string());
  QTableView* list = window->form().QnGridSlips->view();
  QHeaderView* header = list->horizontalHeader();
  int project = -1, taxable = -1;
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    const QString title = list->model()->headerData(column, Qt::Horizontal).toString();
    // The header's size hint is the width its title needs, so every column must be at least that
    // wide.
    EXPECT_GE(list->columnWidth(column), header->sectionSizeHint(column)) << title.toStdString();
    if (title == "Project") project = column;
    if (title == "Taxable") taxable = column;
  }
  ASSERT_GE(project, 0);
  ASSERT_GE(taxable, 0);
  // The Taxable column's right edge must lie inside the viewport at the window's first size.
  EXPECT_LE(header->sectionViewportPosition(taxable) + list->columnWidth(taxable), list->viewport()->width());
  // The project column must be at least as wide as the long code's drawn width in the list's font.
  EXPECT_GE(list->columnWidth(project), list->fontMetrics().horizontalAdvance(QString::fromStdString(code)));
}

TEST_F(RemoteWindowTest, SettingsAndTheFileAreWrittenAtClose) {
  {
    auto window = open(path.string());
    Ui::TFrmRemote& f = window->form();
    EXPECT_EQ(f.BtnDetail->text(), "Hide Slips");
    // Processing events lets the resize reach the window's handler, which records the height used
    // while the list is shown.
    window->resize(window->width(), 520);
    QApplication::processEvents();
    EXPECT_EQ(window->DetailHeight(), 520);
    // Hiding the slips changes the button's text, hides the list's frame and shrinks the window
    // below 520.
    QTest::mouseClick(f.BtnDetail, Qt::LeftButton);
    EXPECT_EQ(f.BtnDetail->text(), "Show Slips");
    EXPECT_TRUE(f.Bevel3->isHidden());
    EXPECT_LT(window->height(), 520);
    QTest::mouseClick(f.BtnDetail, Qt::LeftButton);
    EXPECT_FALSE(f.Bevel3->isHidden());
    // Showing the list again restores the recorded 520 rather than some default height.
    EXPECT_EQ(window->height(), 520);  // the height it had while the list was shown
    // The list is left hidden, so the settings saved at close must record it as not showing.
    QTest::mouseClick(f.BtnDetail, Qt::LeftButton);
    window->close();
  }
  // The settings file is read from the config folder that SetUp set, so it proves the close wrote
  // it there.
  const std::string config = testing_support::ReadWholeFile(dir.path() / "config" / "Corrindel" / "Remote.cfg");
  EXPECT_NE(config.find("Last Open File=" + path.string()), std::string::npos) << config;
  EXPECT_NE(config.find("DetailShowing=0"), std::string::npos) << config;
  EXPECT_NE(config.find("DetailHeight=520"), std::string::npos) << config;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "config" / "Corrindel" / "GridSlips.res"));
  // Closing writes the file even without changes: the same records, the words kept.
  const std::string saved = testing_support::ReadWholeFile(path);
  EXPECT_NE(saved.find("Client=Matter\r\n"), std::string::npos);
  // The file had no Activity entry in its terminology section; after the save the file holds
  // Activity=Activity.
  EXPECT_NE(saved.find("Activity=Activity\r\n"), std::string::npos);
  EXPECT_NE(saved.find("P2\tMove\tC2\tO\r\n[Slips]\r\n"), std::string::npos) << saved;

  // No argument: the last file opens, with the slips list as it was left.
  auto again = open("");
  EXPECT_EQ(again->RemoteFileName(), path.string());
  EXPECT_TRUE(again->form().Bevel3->isHidden());
  again->close();

  // A file that is gone is reported and the window starts without one.
  std::filesystem::remove(path);
  messages.clear();
  auto missing = open("");
  EXPECT_EQ(missing->RemoteFileName(), "");
  EXPECT_EQ(last(), "Unable to locate " + path.string() +
                        "\n\r\n\rTo open a different remote data file, select Open from the File Menu.");
}

// The memory tables hold Windows-1252 text like the company's files: a euro sign, which the
// DOS code page lacks, survives a session in a name read and in a note typed.
TEST_F(RemoteWindowTest, TextOutsideTheDosCodePageSurvivesASession) {
  std::string file = kFile;
  // Swaps the 8 characters "Fixed Co" for the same name with byte 0x80 in the middle, so the
  // client's name holds a character the form must convert.
  file.replace(file.find("Fixed Co"), 8, "Fixed \x80 Co");
  ASSERT_EQ(os::replaceFileContents(path, file), 0);
  {
    auto window = open(path.string());
    Ui::TFrmRemote& f = window->form();
    QTest::mouseClick(f.BtnNew, Qt::LeftButton);
    choose(f.DBLupActivity, "R");
    choose(f.DBLupClient, "C1");
    EXPECT_EQ(f.EdClient->text(), QString::fromUtf8("Fixed \u20ac Co"));
    choose(f.DBLupTimekeeper, "A");
    choose(f.DBLupProject, "P1");
    f.Memo1->setFocus();
    // One key event carrying the euro sign as its text, followed by plain typed text for the rest
    // of the note.
    QTest::sendKeyEvent(QTest::Click, f.Memo1, Qt::Key_unknown, QString::fromUtf8("\u20ac"), Qt::NoModifier);
    QTest::keyClicks(f.Memo1, "5 parking");
    QTest::mouseClick(f.BtnSave, Qt::LeftButton);
    ASSERT_EQ(window->tables().VSlips.RecordCount(), 1);
    window->close();
  }
  const std::string saved = testing_support::ReadWholeFile(path);
  // The saved file must hold the single byte again, both in the client's name and at the start of
  // the note.
  EXPECT_NE(saved.find("C1\tFixed \x80 Co\t"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\x80" "5 parking"), std::string::npos) << saved;
  EXPECT_TRUE(messages.empty()) << last();
}

// File names are the system's UTF-8, not table text: Open, Save As and the next start find
// files in a folder whose name no DOS or Windows code page holds whole.
// The folder's dot is no extension: Save As still adds ".tim".
TEST_F(RemoteWindowTest, OpenAndSaveAsKeepNonAsciiFileNames) {
  // The folder's name holds characters outside ASCII and a dot, so any step that converts the path
  // through a narrow code page, or that reads the dot as an extension, changes the file name.
  const std::filesystem::path folder = dir.path() / "J. Caf\u00e9 \u20ac";
  std::filesystem::create_directory(folder);
  const std::filesystem::path opened = folder / "M\u00fcller.tim", saved = folder / "\u00dcbersicht.tim";
  ASSERT_EQ(os::replaceFileContents(opened, kFile), 0);
  {
    auto window = open("");
    chosen = QString::fromStdString(opened.string());
    window->form().OpenRemoteData1->trigger();
    EXPECT_EQ(window->RemoteFileName(), opened.string());
    EXPECT_EQ(window->tables().VClients.RecordCount(), 2);
    EXPECT_TRUE(window->windowTitle().endsWith(QString::fromStdString(opened.string()))) << window->windowTitle().toStdString();

    // The chosen name has no extension, so Save As must add ".tim" and produce the expected saved
    // path.
    chosen = QString::fromStdString((folder / "\u00dcbersicht").string());
    window->form().SaveAs1->trigger();
    EXPECT_EQ(window->RemoteFileName(), saved.string());
    EXPECT_NE(testing_support::ReadWholeFile(saved).find("P2\tMove\tC2\tO\r\n"), std::string::npos);
    window->close();
  }
  // The open, the save and the close must all pass without a single message.
  EXPECT_EQ(std::vector<std::string>{}, messages);
  // The next start must find the saved file by the name recorded in the settings.
  auto again = open("");
  EXPECT_EQ(again->RemoteFileName(), saved.string());
  EXPECT_EQ(again->tables().VClients.RecordCount(), 2);
  again->close();

  // The messages name such files as they are called.
  std::filesystem::remove(saved);
  auto gone = open("");
  EXPECT_EQ(last(), "Unable to locate " + saved.string() +
                        "\n\r\n\rTo open a different remote data file, select Open from the File Menu.");
  // A file holding only a clients header fails to load, so Open reports the name just as it was
  // given.
  ASSERT_EQ(os::replaceFileContents(opened, "[Clients]\r\n"), 0);
  chosen = QString::fromStdString(opened.string());
  gone->form().OpenRemoteData1->trigger();
  // rfind with a start position of 0 returns 0 only when the text begins with the expected
  // message.
  EXPECT_EQ(last().rfind("Unable to load Remote Data from " + opened.string() + "\n", 0), 0u) << last();
}

TEST_F(RemoteWindowTest, AFileThatFailsToLoadIsNeverWritten) {
  // Keeps everything before the activities section and adds an empty line and a bare activities
  // header, a text the loader refuses.
  const std::string broken = kFile.substr(0, kFile.find("[Activities]")) + "\r\n[Activities]\r\n";
  ASSERT_EQ(os::replaceFileContents(path, broken), 0);
  // The window is built without showing it, because the load failure is reported while the window
  // is being constructed.
  auto window = std::make_unique<TFrmRemote>(path.string(), dialogs());
  EXPECT_EQ(last().rfind("Unable to load Remote Data from " + path.string(), 0), 0u) << last();
  window->show();
  // QTRY_VERIFY keeps processing events until the window has closed itself or the wait runs out.
  QTRY_VERIFY(!window->isVisible());  // it closes itself
  // The refused file must stay byte for byte as written, and no settings file may appear.
  EXPECT_EQ(testing_support::ReadWholeFile(path), broken);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "config" / "Corrindel" / "Remote.cfg"));
}

TEST_F(RemoteWindowTest, ResetAsksAndClearsTheSlips) {
  auto window = open(path.string());
  company::RemoteTables& tables = window->tables();
  // The client is edited through the table, and a slip is appended directly, so the reset has both
  // a changed client and a slip to handle.
  tables.VClients.First();
  tables.VClients.Edit();
  tables.VClients.FieldByName("NAME").SetAsString("Changed");
  tables.VClients.Post();
  tables.VSlips.Append();
  tables.VSlips.FieldByName("SL_CLIENT").SetAsString("C1");
  tables.VSlips.Post();

  // No to the reset's question must keep the slip.
  answer = QMessageBox::No;
  window->form().ResetTimeEntries1->trigger();
  EXPECT_EQ(last().rfind("This option will delete all time entries in the working file.", 0), 0u);
  EXPECT_EQ(tables.VSlips.RecordCount(), 1);
  answer = QMessageBox::Yes;
  window->form().ResetTimeEntries1->trigger();
  EXPECT_EQ(tables.VSlips.RecordCount(), 0);
  // After Yes the slips are gone and the test expects the edited client's status to be O again.
  tables.VClients.First();
  EXPECT_EQ(tables.VClients.GetCField("REMOTESTAT"), "O");
}

// The maintenance windows, driven the way a user does; the statuses are the tables' rules.
TEST_F(RemoteWindowTest, ListWindowsMarkWhatChanged) {
  auto window = open(path.string());
  company::RemoteTables& tables = window->tables();
  {
    TFrmRemoteList clients(tables, company::RemoteSection::Clients, window.get());
    EXPECT_EQ(clients.windowTitle(), "Maintain Matters");
    showActive(clients);
    // The key box is disabled while browsing existing records and enabled only for an insert.
    EXPECT_FALSE(clients.IdEdit()->isEnabled());
    clients.form().SearchBox->setFocus();
    // Typing into the search box moves the table to the matching client.
    QTest::keyClicks(clients.form().SearchBox, "C2");
    EXPECT_EQ(company::Trim(tables.VClients.GetCField("NUMBER")), "C2");
    retype(clients.Control("CONTACT"), "Jo");
    QTest::mouseClick(clients.form().wwDBNavigator1->button(ui::DbNavigator::Post), Qt::LeftButton);
    // Posting an edit to an existing client marks it C.
    EXPECT_EQ(tables.VClients.GetCField("REMOTESTAT"), "C");

    // A rate that does not fit its field is refused, not cut.
    retype(clients.Control("B_RATE1"), "123456");
    leave(clients.Control("B_RATE1"));
    QTest::mouseClick(clients.form().wwDBNavigator1->button(ui::DbNavigator::Post), Qt::LeftButton);
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(tables.VClients.GetRealField("B_RATE1"), 100.0);
    errors.clear();
    // Cancel drops the refused edit, so the insert below starts from a browsing state.
    tables.VClients.Cancel();

    QTest::mouseClick(clients.form().wwDBNavigator1->button(ui::DbNavigator::Insert), Qt::LeftButton);
    EXPECT_TRUE(clients.IdEdit()->isEnabled());
    retype(clients.IdEdit(), "C9");
    retype(clients.Control("NAME"), "New Co");
    // After the insert is posted, the key box is disabled again.
    QTest::mouseClick(clients.form().wwDBNavigator1->button(ui::DbNavigator::Post), Qt::LeftButton);
    EXPECT_FALSE(clients.IdEdit()->isEnabled());
  }
  // A new client is marked N and gets 1 for its rate source and its default rate.
  ASSERT_TRUE(tables.VClients.Locate("NUMBER", {"C9"}, 0));
  EXPECT_EQ(tables.VClients.GetCField("REMOTESTAT"), "N");
  EXPECT_EQ(tables.VClients.GetLongField("B_RATESRC"), 1);
  EXPECT_EQ(tables.VClients.GetLongField("B_RATEDEF"), 1);
  {
    TFrmRemoteList activities(tables, company::RemoteSection::Activities, window.get());
    showActive(activities);
    QTest::mouseClick(activities.form().wwDBNavigator1->button(ui::DbNavigator::Insert), Qt::LeftButton);
    retype(activities.IdEdit(), "NEW");
    QTest::mouseClick(activities.form().wwDBNavigator1->button(ui::DbNavigator::Post), Qt::LeftButton);
  }
  ASSERT_TRUE(tables.VActivities.Locate("ACTIVITY", {"NEW"}, 0));
  // A new activity gets the defaults checked here: taxable, type 1 and status 2.
  EXPECT_EQ(tables.VActivities.GetCField("TAXABLE"), "Y");
  EXPECT_EQ(tables.VActivities.GetLongField("ACTTYPE"), 1);
  EXPECT_EQ(tables.VActivities.GetLongField("DEFSTAT"), 2);
  {
    TFrmRemoteList projects(tables, company::RemoteSection::Projects, window.get());
    showActive(projects);
    QTest::mouseClick(projects.form().wwDBNavigator1->button(ui::DbNavigator::Insert), Qt::LeftButton);
    retype(projects.IdEdit(), "P9");
    // The project's client is a combo box; typing C9 selects the client that was just added.
    auto* client = static_cast<QComboBox*>(projects.Control("PJ_CLIENT"));
    client->setFocus();
    QTest::keyClicks(client, "C9");
    QTest::mouseClick(projects.form().wwDBNavigator1->button(ui::DbNavigator::Post), Qt::LeftButton);
  }
  ASSERT_TRUE(tables.VProjects.Locate("PJ_CODE", {"P9"}, 0));
  EXPECT_EQ(tables.VProjects.GetCField("REMOTESTAT"), "N");
  EXPECT_EQ(company::Trim(tables.VProjects.GetCField("PJ_CLIENT")), "C9");
  // None of the list windows' own steps may raise an error.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A folder where the save at close fails, as a user meets it: read-only, or on a full disk.
// Root writes into read-only folders, so for root the folder is a small file system of its
// own, mounted read-only or filled up.
class UnwritableFolder {
 public:
  // Picks how the save at close is made to fail.
  enum Kind { ReadOnly, Full };
  // Not root: the file is written first, then the folder is made read-only, since writing needs
  // the folder open. Full disk is skipped for non-root, because filling a disk needs a mounted
  // file system of its own.
  UnwritableFolder(const std::filesystem::path& folder, const std::string& fileText, Kind kind) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const std::filesystem::path file = folder_ / "field.tim";
    if (geteuid() != 0) {
      if (kind == Full) {
        reason_ = "a full disk needs a file system of its own, which only root can mount";
        return;
      }
      std::ofstream(file, std::ios::binary) << fileText;
      ::chmod(folder_.c_str(), 0555);
      return;
    }
    // As root, a 64 KiB tmpfs mounted over the folder lets it be made read-only or filled without
    // touching the real disk.
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      reason_ = "no tmpfs could be mounted";
      return;
    }
    // The flag tells the destructor to unmount rather than restore the folder's permissions.
    mounted_ = true;
    std::ofstream(file, std::ios::binary) << fileText;
    if (kind == ReadOnly) {
      // The file is written before the remount, since afterwards nothing can be written there.
      EXPECT_EQ(::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
      std::ofstream filler(folder_ / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      // Writes 4096-byte blocks until a write or flush fails, which happens once the 64 KiB file
      // system is full.
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
      }
    }
  }
  // A lazy unmount detaches the file system even if something still holds it open. Otherwise the
  // folder's permissions go back to 0755, so the temporary folder can be removed.
  ~UnwritableFolder() {
    if (mounted_)
      ::umount2(folder_.c_str(), MNT_DETACH);
    else
      ::chmod(folder_.c_str(), 0755);
  }
  // Empty when the folder was set up; otherwise the text explains why the case is skipped.
  const std::string& skipReason() const { return reason_; }
  std::filesystem::path file() const { return folder_ / "field.tim"; }

 private:
  std::filesystem::path folder_;
  std::string reason_;
  bool mounted_ = false;
};

// The day's entries survive a save that fails at close: the window stays until they are
// saved under another name (or the user lets them go).
TEST_F(RemoteWindowTest, AFailedSaveAtCloseKeepsTheWindowAndTheEntries) {
  for (const UnwritableFolder::Kind kind : {UnwritableFolder::ReadOnly, UnwritableFolder::Full}) {
    SCOPED_TRACE(kind == UnwritableFolder::ReadOnly ? "read-only folder" : "full disk");
    // Separate subfolders per kind, so the two mounts or permission changes never overlap.
    const UnwritableFolder folder(dir.path() / (kind == UnwritableFolder::ReadOnly ? "ro" : "full"), kFile, kind);
    // A case that could not be set up is reported and skipped, not failed.
    if (!folder.skipReason().empty()) {
      std::cout << "[ SKIPPED ] " << folder.skipReason() << "\n";
      continue;
    }
    messages.clear();
    auto window = open(folder.file().string());
    Ui::TFrmRemote& f = window->form();
    QTest::mouseClick(f.BtnNew, Qt::LeftButton);
    choose(f.DBLupClient, "C2");
    choose(f.DBLupActivity, "R");
    choose(f.DBLupTimekeeper, "A");
    QTest::mouseClick(f.BtnSave, Qt::LeftButton);
    ASSERT_EQ(window->tables().VSlips.RecordCount(), 1);

    // Cancel to "save under another name" must keep the window open with the slip still in the
    // table.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->tables().VSlips.RecordCount(), 1);
    // The close shows at least two messages: the save error, then the question about another name;
    // both are checked by their first words.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].rfind("Unable to save Remote Data to " + folder.file().string(), 0), 0u);
    EXPECT_EQ(last().rfind("The remote data was not saved.  Do you want to save it under another name?", 0), 0u);

    // Save As cancelled: still open.
    answer = QMessageBox::Yes;
    chosen.clear();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    const std::filesystem::path elsewhere =
        dir.path() / (std::string(kind == UnwritableFolder::Full ? "full" : "ro") + "-saved.tim");
    chosen = QString::fromStdString(elsewhere.string());
    // With a writable path chosen, Save As succeeds and the close goes through.
    EXPECT_TRUE(window->close());
    EXPECT_NE(testing_support::ReadWholeFile(elsewhere).find("[Slips]\r\nC2\tRES\t"), std::string::npos) << testing_support::ReadWholeFile(elsewhere);
    // The next start opens the file the entries went to.
    EXPECT_NE(testing_support::ReadWholeFile(dir.path() / "config" / "Corrindel" / "Remote.cfg").find("Last Open File=" + elsewhere.string()),
              std::string::npos);
  }
}

// "Yes" to saving an incomplete slip at close keeps the window on the slip, to be completed.
TEST_F(RemoteWindowTest, AnIncompleteSlipAtCloseStaysOnTheForm) {
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  choose(f.DBLupClient, "C2");
  // Yes to the close's question tries to save the slip, which has no activity yet.
  answer = QMessageBox::Yes;
  // The refused save cancels the close and leaves the slip in adding mode with the client still
  // chosen.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(last(), "The Form is incomplete.  An Activity must be assigned to this slip prior to saving.");
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->SlipMode(), "Adding");
  EXPECT_EQ(f.DBLupClient->key(), "C2");
  choose(f.DBLupActivity, "R");
  choose(f.DBLupTimekeeper, "A");
  // Once the slip is complete, the same answer saves it and the file, and the close succeeds.
  EXPECT_TRUE(window->close());
  EXPECT_NE(testing_support::ReadWholeFile(path).find("[Slips]\r\nC2\tRES\t"), std::string::npos);
}

// A slip of a status the form does not list keeps it; the list names it.
TEST_F(RemoteWindowTest, AStatusOutsideTheListIsShownAndKept) {
  // A stored slip whose status value is 9.
  ASSERT_EQ(os::replaceFileContents(path, kFile + "C2\tRES\t1\t20260315\t1\t100\t100\tAL\t9\t\tY\t0\tN\tbilled\r\n"),
            0);
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  QTest::mouseClick(f.BtnEdit, Qt::LeftButton);
  // The status list shows the unknown value by number so that it is not lost.
  EXPECT_EQ(f.CmBxStatus->currentText(), "Status 9");
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  // Saving without touching the status writes 9 back, and the list then has three entries.
  EXPECT_EQ(window->tables().VSlips.GetLongField("SL_STATUS"), 9);
  EXPECT_EQ(f.CmBxStatus->count(), 3);

  QTest::mouseClick(f.BtnEdit, Qt::LeftButton);
  // Picking the entry at index 1 stores status 1.
  f.CmBxStatus->setCurrentIndex(1);
  QTest::mouseClick(f.BtnSave, Qt::LeftButton);
  EXPECT_EQ(window->tables().VSlips.GetLongField("SL_STATUS"), 1);
  EXPECT_TRUE(messages.empty()) << last();
}

// Values the fields cannot hold are named when the file opens, and a note cannot be typed
// longer than its field.
TEST_F(RemoteWindowTest, LongValuesAreNamedOnOpeningAndTheNoteIsLimited) {
  // A 300-character note, too long for its field.
  ASSERT_EQ(os::replaceFileContents(
                path, kFile + "C2\tRES\t1\t20260315\t1\t100\t100\tAL\t2\t\tY\t0\tN\t" + std::string(300, 'n') + "\r\n"),
            0);
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  // The open reports the section, the record number, its key and the field name.
  EXPECT_NE(last().find("[Slips] record 1 (C2): NOTE"), std::string::npos) << last();
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  // Text pasted into the note is cut to 254 characters.
  f.Memo1->setPlainText(QString(300, 'm'));
  EXPECT_EQ(f.Memo1->toPlainText(), QString(254, 'm'));
}

// The grid's titles are the open file's words, whatever layout was saved with another file.
TEST_F(RemoteWindowTest, GridTitlesFollowTheOpenFilesWords) {
  // A first session saves the grid layout while the header titles still say Matter.
  open(path.string())->close();  // the layout is saved with the titles of "Matter"
  std::string plain = kFile;
  // Removes the two terminology entries, 15 + 17 = 32 characters with their CRLF ends, so the file
  // falls back to the default words.
  plain.replace(plain.find("Client=Matter\r\nClients=Matters\r\n"), 32, "");
  ASSERT_EQ(os::replaceFileContents(path, plain), 0);
  auto window = open(path.string());
  // Column 1 must take the open file's default word, not the title saved in the layout.
  EXPECT_EQ(window->form().QnGridSlips->view()->model()->headerData(1, Qt::Horizontal).toString(), "Client");
}

// The form's smaller rules: the date box is blank while no slip is on it, and choosing a
// timekeeper fills the list of timekeeper rates.
TEST_F(RemoteWindowTest, TheDateBoxIsBlankWithoutASlipAndATimekeeperBringsItsRates) {
  std::string file = kFile;
  // Adds a second timekeeper before the projects section, so choosing "B" finds it.
  file.insert(file.find("[Projects]"), "Bob Oak\tBO\tO\t90\t0\t0\t0\t0\tAssociate\t\t\t\t\r\n");
  ASSERT_EQ(os::replaceFileContents(path, file), 0);
  auto window = open(path.string());
  Ui::TFrmRemote& f = window->form();
  // With no slip on the form, the date box shows nothing.
  EXPECT_EQ(f.DBDate->text().trimmed(), "");
  QTest::mouseClick(f.BtnNew, Qt::LeftButton);
  EXPECT_NE(f.DBDate->text().trimmed(), "");
  choose(f.DBLupClient, "C2");
  choose(f.DBLupTimekeeper, "A");
  // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the same
  // handler as a user's choice.
  f.CmBxRateSource->setCurrentIndex(0);  // "Timekeeper Rates"
  emit f.CmBxRateSource->activated(0);
  EXPECT_EQ(f.CmBxRates->itemText(0), "$200.00 - Partner");
  // Changing the timekeeper refills the list with that timekeeper's only rate.
  choose(f.DBLupTimekeeper, "B");
  ASSERT_EQ(f.CmBxRates->count(), 1);
  EXPECT_EQ(f.CmBxRates->itemText(0), "$90.00 - Associate");
  // Cancel takes the slip off the form, so the date box is blank again.
  QTest::mouseClick(f.BtnCancel, Qt::LeftButton);
  EXPECT_EQ(f.DBDate->text().trimmed(), "");
}

// Command-line pieces after the program name are joined with single blanks, and no pieces give an
// empty name. The last check expects only the first seven pieces to be joined and the eighth
// dropped.
TEST(FieldclockArguments, APathWithBlanksComesInPieces) {
  EXPECT_EQ(FileArgument({"Fieldclock", "/home/ann/My", "Field", "Data.tim"}), "/home/ann/My Field Data.tim");
  EXPECT_EQ(FileArgument({"Fieldclock"}), "");
  EXPECT_EQ(FileArgument({"p", "1", "2", "3", "4", "5", "6", "7", "8"}), "1 2 3 4 5 6 7");
}

}  // namespace
}  // namespace fieldclock
