/*
 * Drives the project, activity and timekeeper windows through their buttons and keys against the
 * sample company of SampleCompanyTest. A ModalHand is given its answers before the click that
 * opens the prompts: codes for the code prompt, a button for each message box (whose text it
 * records in `boxes`, in order), or a callback for a dialog. Each test then checks the main
 * table's state, the window's controls and the rows dbfread shows in the written files.
 * `host.refused` names a right the host refuses, and `host.login` the logged-in staff table.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTextDocument>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/layouts.h"
#include "company/login.h"
#include "company/passwords.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "report/printer_engine.h"
#include "tests/testing.h"
#include "timeentry/activity_window.h"
#include "timeentry/master_records_testing.h"
#include "timeentry/notes_page.h"
#include "timeentry/project_window.h"
#include "timeentry/timekeeper_window.h"
#include "ui/table_text.h"

namespace timeentry {
namespace {

using timeentry_testing::ModalHand;

// The helpers find controls by the object names the windows give them and read or move the
// window's main table directly.
class MasterWindowsTest : public timeentry_testing::SampleCompanyTest {
 protected:
  static void click(QWidget& window, const char* button) {
    QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // Focus first, then select all, so the typed keys replace the edit's text rather than add to it;
  // the keys go through the edit, so its binding writes the table field as a user's would.
  static void type(QWidget& window, const char* edit, const QString& text) {
    auto* box = window.findChild<QLineEdit*>(edit);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  // Builds a one-field key and finds it in the table's current index; true when found, and the
  // table then stands on that record, which later clicks such as Delete act on.
  static bool seek(MasterWindow& w, const char* name, const std::string& value) {
    return w.table().FindKey(w.table().KeyOf({{name, value}}));
  }
  // Trailing spaces are trimmed so padded field values compare with the plain strings the tests
  // use.
  static std::string field(MasterWindow& w, const char* name) { return qn::RTrim(w.table().FieldByName(name).AsString()); }
  // The first slip's value of a field, whatever it is.
  std::string slipValue(const char* name, const std::function<bool(qn::TQnTable&)>& wanted) {
    // A Slip table of its own, apart from the window's, walked from its first record; the empty
    // result when no slip passes `wanted` is what callers assert against.
    qn::TQnTable slips("Slip");
    EXPECT_TRUE(company::OpenSlipTable(host.session_, slips));
    for (slips.First(); !slips.Eof(); slips.Next())
      if (wanted(slips)) return qn::RTrim(slips.FieldByName(name).AsString());
    return {};
  }
};

TEST_F(MasterWindowsTest, ProjectsAreUniqueNeedAClientAndKeepTheirSlips) {
  TFrmProject window(host);
  window.show();
  ASSERT_FALSE(window.openFailed());
  window.table().First();
  // The first project's code is kept to try as a duplicate and its client to give the new project.
  const std::string taken = field(window, "PJ_CODE"), takenClient = field(window, "PJ_CLIENT");
  EXPECT_EQ(window.windowTitle().toStdString(), "Project - " + field(window, "PJ_DESC"));

  // While the host refuses "P11", New does nothing: no prompt opens and the table stays browsing.
  host.refused = "P11";
  click(window, "BtnNew");
  EXPECT_EQ(window.table().State(), data::DataSetState::Browse) << "refused rights: nothing happens";
  host.refused.clear();

  ModalHand hand;
  // The taken code, upper-cased and then lowered, is still refused, so the duplicate check does
  // not depend on the case of the typed code.
  hand.thenCode(QString::fromStdString(qn::Upper(taken)).toLower());
  hand.thenBox();
  click(window, "BtnNew");
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_EQ(hand.boxes[0], "The selected Project Code is already in use.");
  EXPECT_EQ(window.table().State(), data::DataSetState::Browse);

  // A free code opens an insert; while inserting, New is disabled and Save enabled.
  hand.thenCode("LEASE-26");
  click(window, "BtnNew");
  ASSERT_EQ(window.table().State(), data::DataSetState::Insert);
  EXPECT_FALSE(window.findChild<QPushButton*>("BtnNew")->isEnabled());
  EXPECT_TRUE(window.findChild<QPushButton*>("BtnSave")->isEnabled());
  type(window, "EdDesc", "Office lease review");
  // The client is emptied in the table itself so the save check meets a project without one; after
  // the refusal the insert stays open for the client to be given.
  window.table().FieldByName("PJ_CLIENT").SetAsString("");
  hand.thenBox();
  click(window, "BtnSave");
  EXPECT_EQ(hand.boxes.back(),
            "Projects must be assigned a Client.  Please select the Client to be assigned to this Project.");
  EXPECT_EQ(window.table().State(), data::DataSetState::Insert) << "nothing is posted without a client";
  window.table().FieldByName("PJ_CLIENT").SetAsString(takenClient);
  click(window, "BtnSave");
  EXPECT_EQ(window.table().State(), data::DataSetState::Browse);
  // dbfread shows a row as quoted values joined by "|": the new project's code, description and
  // client must sit side by side in the file.
  EXPECT_NE(testing_support::dbfread(tablePath("Project")).find("'LEASE-26'|'Office lease review'|'" + takenClient + "'"),
            std::string::npos);

  // A project that slips name stays; the new one goes after the question.
  const std::string used = slipValue("SL_PROJECT", [](qn::TQnTable& s) { return !qn::AllTrim(s.FieldByName("SL_PROJECT").AsString()).empty(); });
  ASSERT_FALSE(used.empty());
  ASSERT_TRUE(seek(window, "PJ_CODE", used));
  hand.thenBox();
  click(window, "BtnDelete");
  EXPECT_EQ(hand.boxes.back(), "This Project cannot be deleted.  Time Slips exist for this project.");
  // The new project has no slips, so Delete asks its question; Ok deletes it and the code is no
  // longer found.
  ASSERT_TRUE(seek(window, "PJ_CODE", "LEASE-26"));
  hand.thenBox(QMessageBox::Ok);
  click(window, "BtnDelete");
  EXPECT_EQ(hand.boxes.back(), "Delete Project: Office lease review?");
  EXPECT_FALSE(seek(window, "PJ_CODE", "LEASE-26")) << hand.boxes.back().toStdString();
}

TEST_F(MasterWindowsTest, ProjectNotesAreEditedInRichTextSavedAndPrinted) {
  auto* window = new TFrmProject(host);
  window->show();
  ASSERT_FALSE(window->openFailed());
  const std::string code = field(*window, "PJ_CODE");
  auto* pages = window->findChild<QTabWidget*>("PageControl1");
  // The notes are the third page of PageControl1.
  pages->setCurrentIndex(2);
  EXPECT_EQ(pages->tabText(2).toStdString(), "Project Notes");

  ModalHand hand;
  QString editorTitle;
  // The callback gets the modal notes editor: it replaces the text, turns bold on between the two
  // typed parts and confirms with OK.
  hand.then([&editorTitle](QWidget* editor) {
    editorTitle = editor->windowTitle();
    auto* text = editor->findChild<QTextEdit*>("NotesEdit");
    text->clear();
    QTest::keyClicks(text, "Lease renewal ");
    auto* tools = editor->findChild<QToolBar*>();
    QTest::mouseClick(tools->widgetForAction(editor->findChild<QAction*>("ActBold")), Qt::LeftButton);
    QTest::keyClicks(text, "due in May");
    QTest::mouseClick(editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  click(*window, "BtnEditNote");
  EXPECT_EQ(editorTitle.toStdString(), "Edit Project Notes");
  // Editing the note puts the record in Edit; only Save posts it.
  EXPECT_EQ(window->table().State(), data::DataSetState::Edit) << "the edit waits for Save";
  click(*window, "BtnSave");
  EXPECT_EQ(window->table().State(), data::DataSetState::Browse);
  ASSERT_TRUE(window->close());

  // A second window reads the note back from the file rather than from the first window's memory.
  TFrmProject reopened(host);
  reopened.show();
  ASSERT_TRUE(seek(reopened, "PJ_CODE", code));
  const std::string memo = reopened.table().FieldByName("PJ_MEMO").AsString();
  // rfind at position 0 is a prefix test: the memo is stored as RTF.
  EXPECT_EQ(memo.rfind("{\\rtf", 0), 0u) << memo;
  const QTextDocument* shown = reopened.findChild<QTextBrowser*>("RichEditProjectNotes")->document();
  EXPECT_EQ(shown->toPlainText().toStdString(), "Lease renewal due in May");
  const QTextCursor bold = shown->find("due in May");
  ASSERT_FALSE(bold.isNull());
  // Only the text typed after the bold button is bold; the first part keeps its normal weight.
  EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold) << memo;
  EXPECT_NE(shown->find("Lease").charFormat().fontWeight(), QFont::Bold);

  const std::filesystem::path pdf = dir.path() / "notes.pdf";
  // The print dialog is replaced: the printer is set to write a PDF into the test folder and true
  // is returned as if the user had confirmed.
  reopened.findChild<NotesPage*>("ProjectNotes")->printDialog = [&pdf](QWidget*, report::TReportPrinter& printer) {
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  };
  click(reopened, "BtnPrintNote");
  int exitCode = 0;
  // pdftotext gives the printed text and pdfinfo the document's fields; both outputs are printed
  // one after the other into `printed`.
  const std::string printed = testing_support::runPython(
      "import subprocess\nfor tool in (['pdftotext', " + testing_support::pythonQuote(pdf.string()) + ", '-'], ['pdfinfo', " +
          testing_support::pythonQuote(pdf.string()) + "]):\n  print(subprocess.run(tool, capture_output=True, text=True).stdout)",
      exitCode);
  EXPECT_NE(printed.find("Lease renewal due in May"), std::string::npos) << printed;
  const std::size_t title = printed.find("Title:");
  ASSERT_NE(title, std::string::npos) << printed;
  // title + 6 skips "Title:" and the substring runs to the end of that line; trimmed, it is the
  // print job's title.
  EXPECT_EQ(qn::AllTrim(printed.substr(title + 6, printed.find('\n', title) - title - 6)), "Notes") << "the job title";
}

// The notes editor measures a paste before it goes in: a megabyte is cut to the room left and
// never laid out whole (it held the window for minutes, and OK then refused the whole note). A
// note that formatting took past the limit stays in the editor, with the message, to be shortened.
TEST_F(MasterWindowsTest, TheNotesEditorKeepsTheNoteWithinTheLimit) {
  auto* window = new TFrmProject(host);
  window->show();
  ASSERT_FALSE(window->openFailed());
  window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(2);
  QString megabyte;
  while (megabyte.size() < 1024 * 1024) megabyte += "A line of the pasted text.\n";

  ModalHand hand;
  int mostInserted = 0;
  hand.then([&](QWidget* editor) {
    auto* text = editor->findChild<QTextEdit*>("NotesEdit");
    // The third argument of contentsChange is the number of characters added; the largest single
    // insertion shows whether the paste was cut before it went into the document.
    QObject::connect(text->document(), &QTextDocument::contentsChange,
                     [&](int, int, int added) { mostInserted = std::max(mostInserted, added); });
    // Select all, then paste: the clipboard replaces the whole note.
    text->selectAll();
    QApplication::clipboard()->setText(megabyte);
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  click(*window, "BtnEditNote");
  click(*window, "BtnSave");
  EXPECT_LE(mostInserted, static_cast<int>(company::kLongestMemo)) << "never more than the note goes in";
  const std::string memo = window->table().FieldByName("PJ_MEMO").AsString();
  EXPECT_LE(memo.size(), company::kLongestMemo);
  // The stored memo stays within the limit yet comes within 64 bytes of it.
  EXPECT_GT(memo.size(), company::kLongestMemo - 64) << "the room is used";
  const QString shown = window->findChild<QTextBrowser*>("RichEditProjectNotes")->toPlainText();
  // The shown note is a prefix of the pasted text: the cut keeps the start.
  EXPECT_TRUE(megabyte.startsWith(shown)) << shown.left(100).toStdString();

  bool stillOpen = false;
  QString boxText;
  QTimer boxAnswer;  // the box opens inside the editor's answer, where the hand's own timer waits
  // Every 10 ms the timer looks for a modal message box, keeps its text and accepts it.
  QObject::connect(&boxAnswer, &QTimer::timeout, [&boxText] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxText = box->text();
      box->accept();
    }
  });
  boxAnswer.start(10);
  hand.then([&](QWidget* editor) {
    // Bold on every other letter: a run each, four times the limit as RTF.
    auto* text = editor->findChild<QTextEdit*>("NotesEdit");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Each pass selects one character (anchor at `at`, position at `at` + 1) and makes it bold:
    // 10,000 bold letters over the first 20,000 characters.
    for (int at = 0; at < 20000; at += 2) {
      QTextCursor letter(text->document());
      letter.setPosition(at);
      letter.setPosition(at + 1, QTextCursor::KeepAnchor);
      letter.mergeCharFormat(bold);
    }
    QTest::mouseClick(editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Read right after OK: a refused note leaves the editor open. Cancel then closes it.
    stillOpen = editor->isVisible();
    QTest::mouseClick(editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  click(*window, "BtnEditNote");
  EXPECT_TRUE(stillOpen) << "the edit is not lost";
  EXPECT_TRUE(boxText.startsWith("The note is too long: a note may hold 65536 bytes")) << boxText.toStdString();
  // The refused edit never reaches the table: the memo is what the first save stored.
  EXPECT_EQ(window->table().FieldByName("PJ_MEMO").AsString(), memo);
}

TEST_F(MasterWindowsTest, ClosingWhileEditingAsksToSave) {
  auto* window = new TFrmActivities(host);
  window->show();
  // The test puts the table in Edit itself, as typing into a field would.
  window->table().Edit();
  ModalHand hand;
  // Cancel in the save question refuses the close and keeps the edit.
  hand.thenBox(QMessageBox::Cancel);
  EXPECT_FALSE(window->close());
  EXPECT_EQ(hand.boxes.back(), "Save changes to this activity?");
  EXPECT_EQ(window->table().State(), data::DataSetState::Edit);
  // No lets the close go ahead.
  hand.thenBox(QMessageBox::No);
  EXPECT_TRUE(window->close());  // the window frees itself
}

TEST_F(MasterWindowsTest, NewActivitiesStartBillableReadyToBillAndTakeTheCompanysTaxRate) {
  TFrmActivities window(host);
  window.show();
  ModalHand hand;
  // A lower-case code is taken as typed: the row in the file holds 'deposition'.
  hand.thenCode("deposition");
  click(window, "BtnNew");
  ASSERT_EQ(window.table().State(), data::DataSetState::Insert) << (hand.boxes.empty() ? "" : hand.boxes[0].toStdString());
  // New opens on the first page.
  EXPECT_EQ(window.pages()->currentIndex(), 0);
  type(window, "EdDesc", "Court filings");
  auto* taxable = window.findChild<QCheckBox*>("TaxableCheckBox");
  EXPECT_FALSE(taxable->isChecked());
  // The click lands 4 pixels in from the left, at mid-height, on the box itself; checking Taxable
  // gives TAXRATE the company's default rate, 5.5 here.
  QTest::mouseClick(taxable, Qt::LeftButton, {}, QPoint(4, taxable->height() / 2));
  EXPECT_DOUBLE_EQ(window.table().FieldByName("TAXRATE").AsFloat(), 5.5) << "the sample company's default rate";
  click(window, "BtnSave");
  ASSERT_EQ(window.table().State(), data::DataSetState::Browse);
  const std::string rows = testing_support::dbfread(tablePath("Activity"));
  const auto row = rows.find("'deposition'|'Court filings'|'Y'");
  ASSERT_NE(row, std::string::npos) << rows;
  // The row's own line is cut out, from the match to the next newline, so the type and rate checks
  // cannot match another activity's values.
  const std::string line = rows.substr(row, rows.find('\n', row) - row);
  EXPECT_NE(line.find("|1|"), std::string::npos) << "type 1: " << line;
  EXPECT_NE(line.find("|5.5|"), std::string::npos) << line;

  // A taken code is refused, and the window moves to the activity that holds it.
  hand.thenCode("CONSULT");
  hand.thenBox();
  click(window, "BtnNew");
  EXPECT_EQ(hand.boxes.back(), "The selected Activity Code is already in use.");
  EXPECT_EQ(field(window, "ACTIVITY"), "CONSULT") << "the window shows the activity that has the code";
  // That activity has slips, so Delete refuses it with one box and the window stays on it.
  hand.thenBox();
  click(window, "BtnDelete");
  EXPECT_EQ(hand.boxes.back(), "This Activity cannot be deleted.  Time Slips exist that use this activity.");
  EXPECT_EQ(field(window, "ACTIVITY"), "CONSULT");
}

TEST_F(MasterWindowsTest, NewTimekeepersNeedAUsableUniqueIdAndStartAtTheLowestLevel) {
  TFrmEmployee window(host);
  window.show();
  ModalHand hand;
  // Three codes are queued for one click: New keeps prompting after each refusal, first of a code
  // with path characters, then of a taken ID, until "JDOE" is accepted.
  hand.thenCode("../x");
  hand.thenBox();
  hand.thenCode("101");
  hand.thenBox();
  hand.thenCode("JDOE");
  click(window, "BtnNew");
  ASSERT_EQ(hand.boxes.size(), 2u);
  EXPECT_EQ(hand.boxes[0], "A Timekeeper ID is part of file names, so it cannot hold \"..\" or any of / \\ : * ? \" < > |.");
  EXPECT_EQ(hand.boxes[1], "The selected ID is already in use.  Please select a unique ID for each Timekeeper.");
  ASSERT_EQ(window.table().State(), data::DataSetState::Insert);
  type(window, "EdName2", "Jane Doe");
  hand.thenBox();
  // Saving without a Social Security Number shows a reminder, yet the record is posted.
  click(window, "BtnSave");
  EXPECT_EQ(hand.boxes.back(), "Reminder: A Social Security Number has not been assigned to this Timekeeper.");
  EXPECT_EQ(window.table().State(), data::DataSetState::Browse) << "saved all the same";
  // Staff rows are in the installed folder's Staff.dbf; the new row holds the name, the ID and an
  // empty value.
  const std::string staff = testing_support::dbfread(host.session_.InstalledFolder / "Staff.dbf");
  EXPECT_NE(staff.find("'Jane Doe'|'JDOE'|''"), std::string::npos) << staff;
  // A new timekeeper starts at level 1 with pay type "H".
  EXPECT_EQ(window.table().FieldByName("EMPLEVEL").AsInteger(), 1);
  EXPECT_EQ(field(window, "EMPPAYTYPE"), "H");
  EXPECT_EQ(window.windowTitle(), "Timekeeper - Jane Doe");

  struct Case {
    const char* id;
    const char* message;
  };
  // "000" is refused as the supervisor and "101" because slips name it; each message is checked as
  // a prefix, and both records stay.
  for (const Case& c : {Case{"000", "The Supervisor Record cannot be deleted."},
                        Case{"101", "This Timekeeper cannot be deleted.  "}}) {
    ASSERT_TRUE(seek(window, "EMPNUMBER", c.id));
    hand.thenBox();
    click(window, "BtnDelete");
    EXPECT_EQ(hand.boxes.back().toStdString().rfind(c.message, 0), 0u) << hand.boxes.back().toStdString();
    EXPECT_TRUE(seek(window, "EMPNUMBER", c.id));
  }
  // The last box is the one for "101", which goes on to say why.
  EXPECT_NE(hand.boxes.back().toStdString().find(" Time Slips name this Timekeeper."), std::string::npos);
  // JDOE has no slips: Delete asks, Ok deletes.
  ASSERT_TRUE(seek(window, "EMPNUMBER", "JDOE"));
  hand.thenBox(QMessageBox::Ok);
  click(window, "BtnDelete");
  EXPECT_EQ(hand.boxes.back(), "Delete Timekeeper Member: Jane Doe?");
  EXPECT_FALSE(seek(window, "EMPNUMBER", "JDOE"));
}

TEST_F(MasterWindowsTest, APasswordChangesOnlyWithTheCurrentOneAndIsStoredHashed) {
  TFrmEmployee window(host);
  window.show();
  ASSERT_TRUE(seek(window, "EMPNUMBER", "101"));
  auto* shown = window.findChild<QLineEdit*>("EdPassword");
  EXPECT_TRUE(shown->text().isEmpty()) << "no password yet";
  ModalHand hand;
  // Queues a callback for the password dialog: it fills the current password (InputEdit) and the
  // new one (Edit1), then presses OK.
  auto passwords = [&](const QString& current, const QString& next) {
    hand.then([=](QWidget* w) {
      w->findChild<QLineEdit*>("InputEdit")->setText(current);
      w->findChild<QLineEdit*>("Edit1")->setText(next);
      w->findChild<QPushButton*>("OKBtn")->click();
    });
  };
  // A wrong current password is refused: the table stays browsing and no password is set.
  passwords("GUESS", "MINE");
  hand.thenBox();
  click(window, "Button1");
  EXPECT_EQ(hand.boxes.back(), "Invalid Password.");
  EXPECT_EQ(window.table().State(), data::DataSetState::Browse);
  EXPECT_FALSE(company::HasPassword(window.table()));

  // With no password yet, an empty current password is accepted; the change puts the record in
  // Edit, shows eight asterisks, and is posted by Save.
  passwords("", "S3CRET");
  click(window, "Button1");
  ASSERT_EQ(window.table().State(), data::DataSetState::Edit) << "saved with Save like any other change";
  EXPECT_EQ(shown->text(), "********");
  click(window, "BtnSave");
  // The password typed in capitals matches in lower case, while the file never holds the typed
  // text.
  EXPECT_TRUE(company::StaffPasswordMatches(window.table(), "s3cret"));
  const std::string staff = testing_support::dbfread(host.session_.InstalledFolder / "Staff.dbf");
  EXPECT_EQ(staff.find("S3CRET"), std::string::npos) << "never stored in the clear";

  // Letters the table cannot hold are refused, as the security dialog does: never stored as
  // "????", which "????" would then match.
  passwords("s3cret", QString::fromUtf8("\u0141\u0141\u0141\u0141"));
  hand.thenBox();
  click(window, "Button1");
  EXPECT_EQ(hand.boxes.back().toStdString(), ui::kNot1252);
  EXPECT_EQ(window.table().State(), data::DataSetState::Browse);
  // "Ł" is not the current password, so the change is refused and "s3cret" still matches.
  passwords(QString::fromUtf8("\u0141"), "????");
  hand.thenBox();
  click(window, "Button1");
  EXPECT_EQ(hand.boxes.back(), "Invalid Password.");
  EXPECT_TRUE(company::StaffPasswordMatches(window.table(), "s3cret"));

  // With "T13" refused, the password button opens no dialog and adds no box.
  host.refused = "T13";
  const std::size_t seen = hand.boxes.size();
  click(window, "Button1");
  EXPECT_EQ(hand.boxes.size(), seen) << "refused rights: no dialog";
}

// The project's money custom field ("Field 2 ($)") shows as money.
TEST_F(MasterWindowsTest, TheProjectsMoneyFieldShowsAsMoney) {
  TFrmProject window(host);
  window.show();
  window.table().First();
  window.table().Edit();
  // Posting the value makes the bound edit show it as money: 1234.5 becomes "$1,234.50".
  window.table().FieldByName("PJ_MISC8").SetAsFloat(1234.5);
  window.table().Post();
  EXPECT_EQ(window.findChild<QLineEdit*>("EdMisc8")->text(), "$1,234.50");
}

// The main window's Lists menu takes the same keys; while a record window has the focus, its
// own win.
TEST_F(MasterWindowsTest, CtrlNAndCtrlPMoveOverTheMainWindowsKeys) {
  TFrmProject window(host);
  int listsRun = 0;
  QAction projects("Projects");
  // The action's shortcut conflicts with the window's own Ctrl+P, while the window's wins.
  projects.setShortcut(QKeySequence("Ctrl+P"));  // as the main window's, the window of its children
  QObject::connect(&projects, &QAction::triggered, [&listsRun] { ++listsRun; });
  window.addAction(&projects);
  window.show();
  window.activateWindow();
  // Key clicks only reach the window's shortcuts once it is the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.table().First();
  const std::string first = field(window, "PJ_CODE");
  // Ctrl+N moves to the next project and Ctrl+P back to the first; the added action never runs.
  QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_NE(field(window, "PJ_CODE"), first);
  QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(field(window, "PJ_CODE"), first);
  EXPECT_EQ(listsRun, 0);
}

// A field the payroll or G/L export writes is refused, with its file's separator in it, when
// the record is saved; the record stays in edit with the field to correct focused.
TEST_F(MasterWindowsTest, ExportedFieldsHoldingTheirFilesSeparatorsAreNotSaved) {
  struct Case {
    bool activity;
    const char* edit;
    const char* field;
    std::string value;
    const char* refusal;
  };
  // The comma is refused only in the Billing Account; the other fields refuse only tabs and line
  // breaks, "\r\n" included.
  const Case cases[] = {
      {true, "EdGlAcct", "ACTGLACCT", "4100,55", "The Billing Account cannot hold a comma, a tab or a line break."},
      {true, "EdGlAcct", "ACTGLACCT", "4100\t55", "The Billing Account cannot hold a comma, a tab or a line break."},
      {true, "EdExpAcct", "ACTEXPACCT", "D100\nD200", "The PR Expense Account cannot hold a tab or a line break."},
      {false, "EdSSN", "SSN", "123-45\t6789", "The Social Security # cannot hold a tab or a line break."},
      {false, "EdSSN", "SSN", "123\r\n456", "The Social Security # cannot hold a tab or a line break."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::unique_ptr<MasterWindow> window;
    if (c.activity)
      window = std::make_unique<TFrmActivities>(host);
    else
      window = std::make_unique<TFrmEmployee>(host);
    window->show();
    ASSERT_TRUE(c.activity ? seek(*window, "ACTIVITY", "CONSULT") : seek(*window, "EMPNUMBER", "101"));
    window->table().Edit();
    window->table().FieldByName(c.field).SetAsString(c.value);
    // Focus is put on another edit first, so the later check shows that the refusal moves focus to
    // the field to correct.
    window->findChild<QLineEdit*>(c.activity ? "EdDesc" : "EdName2")->setFocus();
    ModalHand hand;
    hand.thenBox();
    click(*window, "BtnSave");
    ASSERT_FALSE(hand.boxes.empty());
    EXPECT_EQ(hand.boxes.back(), c.refusal);
    EXPECT_EQ(window->table().State(), data::DataSetState::Edit) << "not saved";
    EXPECT_EQ(window->focusWidget(), window->findChild<QLineEdit*>(c.edit)) << "the field to correct";
    // Each case cancels its edit before its window goes.
    window->table().Cancel();
  }
}

// The logged-in timekeeper edits their own record and password while the login holds it,
// and stays logged in.
TEST_F(MasterWindowsTest, TheLoggedInTimekeeperEditsTheirOwnRecord) {
  qn::TQnTable login("TblStaff");
  // A staff table of the test's own, positioned on "101" and logged in with an empty password;
  // host.login then hands it to the window.
  ASSERT_TRUE(company::OpenStaffTable(host.session_, login));
  login.SetIndexName("EMPNUMBER");
  company::PositionOnUser(login, "101");
  ASSERT_EQ(company::Login(login, host.session_, "101", ""), company::LoginResult::LoggedIn);
  host.login = &login;
  TFrmEmployee window(host);
  window.show();
  ASSERT_TRUE(seek(window, "EMPNUMBER", "101"));
  type(window, "EdName2", "Renamed Self");
  ModalHand hand;
  // Only the new password is filled: the current one stays empty, as "101" has none.
  hand.then([](QWidget* w) {
    w->findChild<QLineEdit*>("Edit1")->setText("OWN");
    w->findChild<QPushButton*>("OKBtn")->click();
  });
  click(window, "Button1");
  click(window, "BtnSave");
  EXPECT_EQ(window.table().State(), data::DataSetState::Browse);
  // A separate staff table checks what reached the file: the new name and the new password,
  // matched in lower case.
  qn::TQnTable check("TblCheck");
  ASSERT_TRUE(company::OpenStaffTable(host.session_, check));
  check.SetIndexName("EMPNUMBER");
  ASSERT_TRUE(check.FindKey("101"));
  EXPECT_EQ(qn::RTrim(check.FieldByName("EMPNAME").AsString()), "Renamed Self");
  EXPECT_TRUE(company::StaffPasswordMatches(check, "own"));
  // The login still holds the record, so another table cannot edit it.
  EXPECT_FALSE(company::TryEdit(check, false)) << "still logged in";
  qn::ErrorCode = 0;
  company::Logout(login);
}

}  // namespace
}  // namespace timeentry
