/*
 * Drives TFrmClients over a sample company the way a user would: through its widgets, its menu and
 * the modal dialogs it opens, then checks the window's tables, the files on disk and the messages
 * it shows. ClientTestHost grants every menu right and records each key asked for, and each window
 * the client window asks it to open, together with the session's slip launch values.
 * ClientWindowTest builds and shows the window in SetUp and routes its message boxes into a list,
 * so a test can assert the exact texts. ClientReceivablesTest adds a client with nothing of its
 * own and writes invoices, slips and payments straight into their tables. A dialog's answer must
 * be set up with onModal before the click that opens it, because that click does not return until
 * the dialog closes.
 */
#include "timeentry/client_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QTableView>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPieSeries>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>

#include "billing/inv_detail_window.h"
#include "company/billing/invoice_deletion.h"
#include "company/billing/payment_testing.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "company/settings.h"
#include "platform/os/codepage.h"
#include "report/printer_engine.h"
#include "tests/testing.h"
#include "timeentry/slip_window.h"
#include "timeentry/notes_page.h"
#include "ui/db_edit.h"
#include "ui/db_grid.h"
#include "ui/incremental_search.h"
#include "ui/rtf_text.h"
#include "ui/ui_testing.h"

namespace timeentry {
namespace {

namespace fs = std::filesystem;

// The host of the tests: every right granted and recorded; opening the slip window records
// the launch values and, for a new slip, appends one as the slip window would.
class ClientTestHost : public ui::WindowHost {
 public:
  explicit ClientTestHost(company::Session& session) : session_(session) {}
  company::Session& session() override { return session_; }
  // Records the key and always grants it, so a test can assert which right a command checked, for
  // example host.rights.back() after Reprint.
  bool checkMenuRights(const std::string& key) override {
    rights.push_back(key);
    return true;
  }
  void openWindow(const std::string& name) override {
    // Every window name is recorded as "name mode client", for example "FrmTimeSlip 3 ANDERSON",
    // even for windows that have nothing to do with slips; tests that only want the names cut each
    // entry at its first space.
    opened.push_back(name + " " + std::to_string(session_.TimeSlipMode) + " " + session_.TimeSlipClient);
    if (realSlipWindow) {
      // Held by a QPointer, so TearDown's delete does nothing when the slip window has already
      // been freed.
      slipWindow = new TFrmTimeSlip(*this);
      slipWindow->show();
      return;
    }
    // Only mode 3, the mode the New Slip button sets, appends a slip; any other mode is only
    // recorded.
    if (session_.TimeSlipMode != 3) return;
    // A table handle of its own, so the window's slip table shows the new row only after the
    // window loads its slips again; the New Slip test sends an activation change for that reason.
    qn::TQnTable slips("TblSlip");
    ASSERT_TRUE(company::OpenSlipTable(session_, slips));
    slips.Append();
    // The number the New Slip test looks for on the slip page.
    slips.FieldByName("SL_NUMBER").SetAsInteger(900001);
    slips.FieldByName("SL_CLIENT").SetAsString(session_.TimeSlipClient);
    slips.FieldByName("SL_STATUS").SetAsInteger(0);
    slips.FieldByName("SL_DATEBEG").SetAsDateTime(company::CurrentDate());
    slips.Post();
  }
  company::Session& session_;
  std::vector<std::string> rights, opened;
  bool realSlipWindow = false;
  QPointer<TFrmTimeSlip> slipWindow;
};

// The window over the whole sample company, with its boxes recorded.
class ClientWindowTest : public ui_testing::KitTestOn<company::SampleCompanyFixture> {
 protected:
  void SetUp() override {
    sample = {0, 300, true, 2002};  // a few hundred slips, and the notes
    KitTestOn::SetUp();
    // Set after the base SetUp and before the window is built, so the window reads its sort, slip
    // filter and splitter from this file and writes them back to it; the persistence test reads
    // the same file through company::SettingsFile.
    session.SettingsIniName = "Corrindel.ini";
    window = new TFrmClients(host);
    // Information boxes are only recorded and never shown, so a test goes on without a click.
    window->boxes.information = [this](QWidget*, const QString& text) { boxes.push_back(text.toStdString()); };
    // Records the question and answers Yes whenever Yes is one of the offered buttons, otherwise
    // Ok; the save question on close and the delete questions are therefore accepted.
    window->boxes.ask = [this](QWidget*, const QString& text, QMessageBox::StandardButtons buttons) {
      boxes.push_back(text.toStdString());
      return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    };
    // An assertion in SetUp ends the test at once when the tables did not open.
    ASSERT_FALSE(window->openFailed());
    // Shown and active, so the first-show handling runs and key presses and shortcuts reach the
    // window.
    showActive(*window);
  }
  void TearDown() override {
    // The slip window goes first; both QPointers read null once their window has freed itself or a
    // test deleted it, and then the delete has no effect.
    delete host.slipWindow.data();
    delete window.data();
    KitTestOn::TearDown();
  }
  template <typename T>
  T* find(const char* name) {
    // A missing child is reported by its name and the helper returns null; EXPECT rather than
    // ASSERT lets the helper be used inside expressions.
    T* widget = window->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Runs `act` on the modal dialog once it shows (the click that opens it waits in exec).
  static void onModal(std::function<void(QWidget*)> act) {
    // The timer has no parent; it runs in the event loop of the dialog's exec, which is why the
    // answer can be given while the click is still blocked.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      // The first tick that finds a modal widget stops the timer and schedules its deletion, so
      // the answer is given once.
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        timer->stop();
        timer->deleteLater();
        dialog->activateWindow();
        // Waits until the dialog is really active, so the typed keys and clicks in `act` reach it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        act(dialog);
      }
    });
    timer->start(10);
  }
  static void typeIn(QWidget* dialog, const char* editName, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(editName);
    // An ASSERT here returns from this helper only; the dialog's action then carries on without
    // the text.
    ASSERT_NE(edit, nullptr) << editName;
    retype(edit, text);
  }
  QAction* menuAction(const QString& text) {
    // Matches the whole action text, dots included, for example "Change Client ID...".
    for (QAction* action : window->clientMenu()->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  // Reads the field of the window's own client table, so it follows every move the window makes.
  std::string current(const char* field) { return window->clients().FieldByName(field).AsString(); }
  // What the window shows of its client: caption, the slips' clients and numbers, the rates.
  std::string shownClient() {
    std::string shown = window->windowTitle().toStdString();
    qn::TQnTable& slips = window->slips();
    // Walks the window's slip table and leaves its cursor at the end.
    for (slips.First(); !slips.Eof(); slips.Next())
      shown += " " + slips.FieldByName("SL_CLIENT").AsString() + slips.FieldByName("SL_NUMBER").AsString();
    auto* rates = find<QTreeWidget>("LBRates");
    // Column 1 of each rate line holds the rate as it is shown, for example "$85.00".
    for (int row = 0; row < rates->topLevelItemCount(); ++row) shown += " " + rates->topLevelItem(row)->text(1).toStdString();
    return shown;
  }
  void choose(const char* comboName, int position) {
    auto* combo = find<QComboBox>(comboName);
    // setCurrentIndex alone does not emit activated, which Qt raises only for a user's choice, so
    // the signal is emitted by hand to run the window's handler.
    combo->setCurrentIndex(position);
    emit combo->activated(position);
  }

  ClientTestHost host{session};
  QPointer<TFrmClients> window;
  std::vector<std::string> boxes;
};

// A Client table the engine refuses (cut short, a memo file stating another block size):
// the window does not open, and one box gives the engine's reason and points at the repair.
TEST_F(ClientWindowTest, AClientTableTheEngineRefusesIsNamedWithItsReason) {
  // The window from SetUp is removed first, so the window built below is the only one that opens
  // the damaged table.
  delete window.data();
  const fs::path table = session.CompanyFolder / "Sample_Client.dbf";
  // Replaces the client table with 600 bytes that are not a valid table.
  std::ofstream(table, std::ios::trunc) << std::string(600, 'x');
  // Clears the messages collected so far, so only what the refused window shows is counted.
  warnings.clear(), informations.clear();
  // Never shown, so it does not close itself; the test deletes it.
  QPointer<TFrmClients> refused = new TFrmClients(host);
  EXPECT_TRUE(refused->openFailed());
  EXPECT_TRUE(session.FormOpenFailed);
  delete refused.data();
  EXPECT_EQ(warnings, std::vector<std::string>{});
  ASSERT_EQ(informations.size(), 1u);
  // Only the start, with the file's path and "Error # ", and the end are checked; the engine's
  // reason in between varies.
  EXPECT_TRUE(informations[0].starts_with("Unable to open the file: " + os::pathText(table) + "\nError # ")) << informations[0];
  EXPECT_TRUE(informations[0].ends_with("\nOptions > Repair Database Files may mend it.")) << informations[0];
}

TEST_F(ClientWindowTest, SearchesInTheChosenSortOrder) {
  // The window opens in the first sort order, by ID, on the first client.
  EXPECT_EQ(window->windowTitle().toStdString(), "Client - Anderson Hardware Supply") << "first by ID";
  // Position 1 sorts by name, so the typed "brig" is matched against names and reaches Brightside
  // Dental Group.
  choose("CmBxIndex", 1);
  auto* search = find<ui::IncrementalSearch>("EdSearch");
  search->setFocus();
  QTest::keyClicks(search, "brig");
  EXPECT_EQ(current("NUMBER"), "BRIGHTSIDE");
  EXPECT_EQ(window->windowTitle().toStdString(), "Client - Brightside Dental Group");
  // Back to sorting by ID, where "ke" reaches the ID KESSLER.
  choose("CmBxIndex", 0);
  QTest::keyClicks(search, "ke");
  EXPECT_EQ(current("NUMBER"), "KESSLER");
}

// Each status range shows exactly the current client's slips of those statuses, counted
// here by a plain walk over the whole slip table.
TEST_F(ClientWindowTest, EachSlipStatusRangeShowsTheClientsSlipsOfThoseStatuses) {
  const std::string id = current("NUMBER");
  std::map<int, int> byStatus;
  {
    qn::TQnTable all("TblAll");
    // Deleted slips are skipped so that the count matches what the window lists.
    all.HideDeletedRecs = true;
    ASSERT_TRUE(company::OpenSlipTable(session, all));
    for (all.First(); !all.Eof(); all.Next())
      if (all.FieldByName("SL_CLIENT").AsString() == id) ++byStatus[all.FieldByName("SL_STATUS").AsInteger()];
  }
  // Guards on the sample: the client must have slips with status 9 and slips with status 0 to 2,
  // or the filters would separate nothing.
  ASSERT_GT(byStatus[9], 0);
  ASSERT_GT(byStatus[0] + byStatus[1] + byStatus[2], 0);
  for (const int position : {0, 1, 2, 3, 4, 5, 0}) {  // "all" again after a status filter
    const TFrmClients::StatusRange& range = TFrmClients::kStatusRanges[position];
    SCOPED_TRACE(range.caption);
    choose("SlipTypestoView", position);
    int expected = 0, shown = 0;
    // Both ends of a range are inclusive; a range from 0 to 2, for example, adds the counts of
    // statuses 0, 1 and 2.
    for (const auto& [slipStatus, count] : byStatus)
      if (slipStatus >= range.low && slipStatus <= range.high) expected += count;
    qn::TQnTable& slips = window->slips();
    for (slips.First(); !slips.Eof(); slips.Next(), ++shown) {
      // Each listed slip must belong to the client and lie in the range; the count then shows that
      // none are missing.
      ASSERT_EQ(slips.FieldByName("SL_CLIENT").AsString(), id);
      const int slipStatus = slips.FieldByName("SL_STATUS").AsInteger();
      ASSERT_TRUE(slipStatus >= range.low && slipStatus <= range.high) << slipStatus;
    }
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(ClientWindowTest, ANewClientIsSavedWithItsDefaults) {
  // Armed before the click below, because that click waits until the ID dialog closes.
  onModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "New Client ID:");
    typeIn(dialog, "EdClientNo", "  ZEPHYR ");  // stored without the blanks
    // Button1 accepts the ID.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
  });
  QTest::mouseClick(find<QPushButton>("BtnNewClient"), Qt::LeftButton);
  // The client stays in insert until it is saved, and New is off meanwhile.
  EXPECT_FALSE(find<QPushButton>("BtnNewClient")->isEnabled()) << "in insert until saved";
  retype(find<ui::DbEdit>("EdName"), "Zephyr Sails");
  // The billing rates page shows the terms that a new client is given.
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabBillingRates"));
  EXPECT_EQ(find<QComboBox>("DBCmbxTerms")->currentText().toStdString(), "Due On Receipt") << "shown chosen";
  QTest::mouseClick(find<QPushButton>("BtnSave"), Qt::LeftButton);
  // Save posts the new client, and the window returns to browsing it.
  EXPECT_EQ(window->clients().State(), data::DataSetState::Browse);
  EXPECT_EQ(window->windowTitle().toStdString(), "Client - Zephyr Sails");

  // A table handle of its own reads back what was stored, apart from the window's table.
  qn::TQnTable clients("TblCheck");
  ASSERT_TRUE(company::OpenClientTable(session, clients));
  clients.SetIndexName("NUMBER");
  ASSERT_TRUE(clients.FindKey("ZEPHYR"));
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Zephyr Sails");
  EXPECT_EQ(clients.FieldByName("TERMS").AsString(), "Due On Receipt");
  EXPECT_EQ(clients.FieldByName("ACTIVE").AsString(), "Y");
  // A new client's default rate is rate 1.
  EXPECT_EQ(clients.FieldByName("B_RATEDEF").AsInteger(), 1);
  // The New command checks one right, with the key "C11".
  EXPECT_EQ(host.rights, std::vector<std::string>{"C11"});
}

TEST_F(ClientWindowTest, ANewIdThatExistsMovesToThatClient) {
  onModal([](QWidget* dialog) {
    // Typed in lower case, yet it finds the existing KESSLER.
    typeIn(dialog, "EdClientNo", "kessler");
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
  });
  QTest::mouseClick(find<QPushButton>("BtnNewClient"), Qt::LeftButton);
  EXPECT_EQ(boxes, std::vector<std::string>{"Client already exists."});
  EXPECT_EQ(current("NUMBER"), "KESSLER");
  EXPECT_EQ(window->clients().State(), data::DataSetState::Browse);
  // The caption, slip page and rates are the client's, as after moving to it.
  const std::string shownAfterMessage = shownClient();
  EXPECT_EQ(window->windowTitle().toStdString(), "Client - " + current("NAME"));
  window->clients().Next();
  window->clients().Prior();
  ASSERT_EQ(current("NUMBER"), "KESSLER");
  EXPECT_EQ(shownAfterMessage, shownClient());
}

// The main window's Lists menu takes the same keys; while the client window has the focus,
// its own win.
TEST_F(ClientWindowTest, CtrlPAndCtrlNMoveBetweenClientsOverTheMainWindowsKeys) {
  // Counts triggers of the two actions below, which carry the main window's keys.
  int listsRun = 0;
  QAction projects("Projects"), clients("Clients");
  for (auto [action, keys] : {std::pair{&projects, "Ctrl+P"}, std::pair{&clients, "Ctrl+N"}}) {
    action->setShortcut(QKeySequence(keys));  // as the main window's, the window of its children
    QObject::connect(action, &QAction::triggered, [&listsRun] { ++listsRun; });
    // Added to the client window, so their shortcuts compete with the window's own moves for the
    // same keys.
    window->addAction(action);
  }
  window->clients().First();
  const std::string first = current("NUMBER");
  auto* name = find<ui::DbEdit>("EdName");
  name->setFocus();
  // Ctrl+N moves to the next client and Ctrl+P back to the first.
  QTest::keyClick(name, Qt::Key_N, Qt::ControlModifier);
  EXPECT_NE(current("NUMBER"), first);
  QTest::keyClick(name, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(current("NUMBER"), first);
  retype(name, "Renamed");  // in edit the moves are off, and their keys stay the window's
  QTest::keyClick(name, Qt::Key_N, Qt::ControlModifier);
  // In edit, Ctrl+N leaves the client where it is.
  EXPECT_EQ(current("NUMBER"), first);
  EXPECT_EQ(window->clients().State(), data::DataSetState::Edit);
  // Neither added action ran, not even while the client was in edit.
  EXPECT_EQ(listsRun, 0);
  // Drops the rename, so closing the window in TearDown has nothing to save.
  window->clients().Cancel();
}

// The rate sources in the client window's words, custom money fields as money, and the
// receivables pages not built yet disabled without text.
TEST_F(ClientWindowTest, RateSourcesCustomMoneyAndTheReceivablesPagesShowTheWindowsWords) {
  auto* sources = find<QComboBox>("DBCmbxRateSource");
  QStringList items;
  for (int n = 0; n < sources->count(); ++n) items << sources->itemText(n);
  EXPECT_EQ(items, (QStringList{"Use Client Billing Rates", "Use Staff Member Billing Rates",
                                "Use Activity Billing Rates", "Use Activity Fixed Amount"}));
  const int source = window->clients().FieldByName("B_RATESRC").AsInteger();  // codes 1 to 4 in this order
  ASSERT_TRUE(source >= 1 && source <= 4);
  // The codes 1 to 4 match list positions 0 to 3; a B_RATESRC of 2, for example, shows "Use Staff
  // Member Billing Rates".
  EXPECT_EQ(sources->currentText(), items[source - 1]);

  // Written through the table rather than the edit, so the check below is about how the custom
  // field shows money: 1234.5 is shown as "$1,234.50".
  window->clients().Edit();
  window->clients().FieldByName("MISC4").SetAsFloat(1234.5);
  window->clients().Post();
  EXPECT_EQ(find<QWidget>("CustomPlace4")->findChild<ui::DbEdit*>()->text(), "$1,234.50");

  // All three receivables pages are enabled for the client.
  for (const char* page : {"TabInvoices", "TabSnapshot", "GrpBxFunds"}) EXPECT_TRUE(find<QWidget>(page)->isEnabled()) << page;
  EXPECT_EQ(find<QGroupBox>("GrpBxFunds")->title(), "Client Funds:");
}

TEST_F(ClientWindowTest, ANewSlipFromTheSlipPageOpensTheSlipWindowForTheClient) {
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabSlips"));
  // The new slip is created while the slip page shows only one status range.
  choose("SlipTypestoView", 2);  // pending only
  const std::string id = current("NUMBER");
  QTest::mouseClick(find<QPushButton>("BtnNewSlip"), Qt::LeftButton);
  // The host received mode 3 and the client's ID as the launch values.
  EXPECT_EQ(host.opened, std::vector<std::string>{"FrmTimeSlip 3 " + id});
  QEvent activated(QEvent::ActivationChange);
  // Sent by hand, as when the window becomes active again; the window then loads its slips and
  // shows slip 900001, which the host appended.
  QApplication::sendEvent(window, &activated);
  qn::TQnTable& slips = window->slips();
  bool found = false;
  for (slips.First(); !slips.Eof(); slips.Next()) found |= slips.FieldByName("SL_NUMBER").AsInteger() == 900001;
  EXPECT_TRUE(found) << "the new slip shows once the window is active again";
}

// "New Slip..." opens the real slip window for the client; the slip saved there is on the
// slip page once the client window is active again.
TEST_F(ClientWindowTest, ASlipSavedInTheSlipWindowShowsOnTheSlipPage) {
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabSlips"));
  const std::string id = current("NUMBER");
  // From here the host builds the real slip window instead of appending a slip.
  host.realSlipWindow = true;
  QTest::mouseClick(find<QPushButton>("BtnNewSlip"), Qt::LeftButton);
  EXPECT_EQ(host.opened, std::vector<std::string>{"FrmTimeSlip 3 " + id});
  ASSERT_FALSE(host.slipWindow.isNull());
  TFrmTimeSlip& slip = *host.slipWindow;
  ASSERT_FALSE(slip.openFailed());
  showActive(slip);
  // The slip window shows the client's name from the launch values.
  EXPECT_EQ(slip.findChild<QLineEdit*>("EdClient")->text().toStdString(), "Anderson Hardware Supply");
  auto* activity = slip.findChild<QComboBox*>("DBLupActivity");
  const int row = activity->findText("CONSULT");
  ASSERT_GE(row, 0);
  activity->setFocus();
  activity->setCurrentIndex(row);
  // As in choose: the index is set and activated is emitted, so the slip window takes CONSULT.
  emit activity->activated(row);
  retype(slip.findChild<QLineEdit*>("EdTotalTime"), "2:15");
  // Tab leaves the time edit so it takes "2:15", which is stored as 2.25 hours.
  QTest::keyClick(slip.findChild<QLineEdit*>("EdTotalTime"), Qt::Key_Tab);
  QTest::mouseClick(slip.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  slip.close();

  // Active again, the client window reloads its slips, which must now include the one saved in the
  // slip window.
  showActive(*window);
  qn::TQnTable& slips = window->slips();
  int found = 0;
  // Matched by activity, hours and today's date, and expected exactly once.
  for (slips.First(); !slips.Eof(); slips.Next())
    if (slips.FieldByName("SL_ACT").AsString() == "CONSULT" && slips.FieldByName("SL_HOURS").AsFloat() == 2.25 &&
        slips.FieldByName("SL_DATEBEG").AsDateTime() == company::CurrentDate())
      ++found;
  EXPECT_EQ(found, 1) << "the saved slip, once";
}

TEST_F(ClientWindowTest, RatesAreShownAsMoneyAndStoredWithTheDefault) {
  onModal([](QWidget* dialog) {
    auto* r1 = dialog->findChild<QLineEdit*>("R1");
    // Focus events are sent directly, which is enough for the edit to switch between its edit and
    // display forms.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(r1, &in);
    // On focus the current rate 1 shows as a bare number.
    EXPECT_EQ(r1->text().toStdString(), "140.00") << "a bare number while edited";
    r1->setText("85");
    QApplication::sendEvent(r1, &out);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("R1")->text().toStdString(), "$85.00");
    // Position 2 is stored as B_RATEDEF 3, one more than the position.
    dialog->findChild<QComboBox*>("CmbxDefault")->setCurrentIndex(2);
    QTest::mouseClick(dialog->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  });
  QTest::mouseClick(find<QPushButton>("BtnEditRate"), Qt::LeftButton);
  // OK in the dialog leaves the client in edit; the window's Save posts the rates.
  ASSERT_EQ(window->clients().State(), data::DataSetState::Edit);
  QTest::mouseClick(find<QPushButton>("BtnSave"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(window->clients().FieldByName("B_RATE1").AsFloat(), 85.0);
  EXPECT_EQ(window->clients().FieldByName("B_RATEDEF").AsInteger(), 3);
  auto* list = find<QTreeWidget>("LBRates");
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "$85.00");
  // Column 3 of the third line marks the default rate.
  EXPECT_EQ(list->topLevelItem(2)->text(3).toStdString(), "Yes");
}

TEST_F(ClientWindowTest, NotesAreEditedSavedAndPrinted) {
  auto* notes = find<NotesPage>("ClientNotes");
  // Replaces the note editor: sets the HTML and reports it accepted.
  notes->editNotes = [](QWidget*, QString& html) {
    html = "<p>Quarterly review due in March.</p>";
    return true;
  };
  const fs::path pdf = dir.path() / "notes.pdf";
  // Replaces the print dialog: the report goes into a PDF file in the test folder, and the dialog
  // reports it accepted.
  notes->printDialog = [&pdf](QWidget*, report::TReportPrinter& printer) {
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  };
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabNotes"));
  // The year follows the day the sample was made.
  EXPECT_TRUE(QRegularExpression("^Client since \\d{4}\\. Contact: Ruth Anderson\\.\n$")
                  .match(find<QTextBrowser>("RichEditClientNotes")->toPlainText())
                  .hasMatch())
      << "the stored RTF shown as text: " << find<QTextBrowser>("RichEditClientNotes")->toPlainText().toStdString();
  QTest::mouseClick(find<QPushButton>("BtnEditNote"), Qt::LeftButton);
  QTest::mouseClick(find<QPushButton>("BtnSave"), Qt::LeftButton);
  // The HTML from the editor is stored in MEMO as RTF.
  EXPECT_EQ(current("MEMO").rfind("{\\rtf", 0), 0u) << "stored as RTF";
  EXPECT_NE(current("MEMO").find("Quarterly review due in March."), std::string::npos);
  QTest::mouseClick(find<QPushButton>("BtnPrintNote"), Qt::LeftButton);
  int exitCode = 0;
  // pdftotext, run through Python, reads the printed text back out of the PDF.
  const std::string text =
      testing_support::runPython("import subprocess\nprint(subprocess.run(['pdftotext', " +
                                     testing_support::pythonQuote(pdf.string()) + ", '-'], capture_output=True, text=True).stdout)",
                                 exitCode);
  EXPECT_NE(text.find("Quarterly review due in March."), std::string::npos) << text;
}

// The Notes page follows the client shown, not each move of the table: typing into Search For
// laid the note out again at every key, minutes for a note of many font sizes.
TEST_F(ClientWindowTest, TheNoteIsLaidOutOncePerClientShown) {
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabNotes"));
  auto* search = find<ui::IncrementalSearch>("EdSearch");
  search->setFocus();
  // "brig" moves to Brightside first, so the counting below starts on a client that is already
  // shown.
  QTest::keyClicks(search, "brig");
  ASSERT_EQ(current("NUMBER"), "BRIGHTSIDE");
  auto* notes = find<QTextBrowser>("RichEditClientNotes");
  int fills = 0;
  QObject counting;  // ends the count with the test: the window's close changes the note again
  QObject::connect(notes->document(), &QTextDocument::contentsChanged, &counting, [&fills] { ++fills; });
  // More keys that keep the same client must not refill the note.
  QTest::keyClicks(search, "htside");
  EXPECT_EQ(current("NUMBER"), "BRIGHTSIDE");
  EXPECT_EQ(fills, 0);
  // Emptying the search and typing "ke" moves to another client, which must refill the note.
  search->clear();
  QTest::keyClicks(search, "ke");
  ASSERT_EQ(current("NUMBER"), "KESSLER");
  EXPECT_GT(fills, 0);
  QTextDocument kessler;
  // The expected text comes from converting KESSLER's MEMO separately.
  ui::MemoToDocument(current("MEMO"), kessler);
  EXPECT_EQ(notes->toPlainText(), kessler.toPlainText());
}

TEST_F(ClientWindowTest, TheSortTheSlipFilterAndTheSplitterAreKeptForTheNextWindow) {
  choose("CmBxIndex", 1);
  choose("SlipTypestoView", 3);
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabNotes"));
  // Lets the Notes page lay out, so the splitter's sizes are real before the drag.
  QApplication::processEvents();
  auto* splitter = find<QSplitter>("Splitter1");
  QWidget* handle = splitter->handle(1);
  // The drag distance aims at a top pane of 300 pixels.
  const int drag = 300 - splitter->sizes().at(0);
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseMove(handle, QPoint(2, 2 + drag));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 2 + drag));
  ASSERT_GT(splitter->sizes().at(0), 238) << "dragged down";
  // Deleting the window writes its settings.
  delete window.data();
  const ini::IniFile settings = company::SettingsFile(session);
  EXPECT_EQ(company::Read(settings, company::ini_keys::ClientIndex), 1);
  EXPECT_EQ(company::Read(settings, company::ini_keys::SlipIndex), 3);
  EXPECT_EQ(company::Read(settings, company::ini_keys::NotesSplitter(0)), 240) << "300 is stored as 240";

  // A new window on the same settings file must restore all three.
  window = new TFrmClients(host);
  showActive(*window);
  EXPECT_EQ(find<QComboBox>("SlipTypestoView")->currentIndex(), 3);
  // Sort position 1 is the NAME index.
  EXPECT_EQ(window->clients().IndexName(), "NAME");
  EXPECT_EQ(current("NUMBER"), "ANDERSON") << "first by name too";
}

// A settings file that cannot be written (a folder where it belongs stops root too) costs the
// window's settings, never the program: the window goes and the error is shown once.
TEST_F(ClientWindowTest, ClosingWithSettingsThatCannotBeWrittenShowsTheErrorOnce) {
  const std::filesystem::path ini = company::SettingsFile(session).FileName();
  // A folder is put where the settings file belongs, so writing it must fail.
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  errors.clear();
  // The failed write on close gives exactly one error, starting with "Unable to write to " and the
  // path in code page 1252.
  delete window.data();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Unable to write to " + os::utf8To1252(ini.string()), 0), 0u) << errors[0];
}

TEST_F(ClientWindowTest, ADeletedAutomaticBillingShowsAsNotSet) {
  auto* search = find<ui::IncrementalSearch>("EdSearch");
  search->setFocus();
  // "mue" reaches MUELLER, whose first automatic billing is BOOKKEEP at $260.00.
  QTest::keyClicks(search, "mue");
  ASSERT_EQ(current("NUMBER"), "MUELLER");
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabMisc"));
  auto* list = find<QTreeWidget>("LBAutoBillings");
  ASSERT_EQ(list->topLevelItem(0)->text(0).toStdString(), "BOOKKEEP");
  EXPECT_EQ(list->topLevelItem(0)->text(3).toStdString(), "$260.00");
  list->setCurrentItem(list->topLevelItem(0));
  QTest::mouseClick(find<QPushButton>("BtnDeleteAuto"), Qt::LeftButton);
  // The line shows the slot as not set before the client is saved.
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "Auto Billing 1 Not Set");
  QTest::mouseClick(find<QPushButton>("BtnSave"), Qt::LeftButton);
  // After Save, slot 1's activity is empty and its cycle is 0.
  EXPECT_EQ(current("D_ACT1"), "");
  EXPECT_EQ(window->clients().FieldByName("D_CYCLE1").AsInteger(), 0);
}

// The chosen line's slot is edited with the client in edit; a client that another window
// holds is not, and shows the lock's error instead.
TEST_F(ClientWindowTest, AnAutomaticBillingIsEditedOnTheChosenLine) {
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabMisc"));
  auto* list = find<QTreeWidget>("LBAutoBillings");
  // The third line is slot 3; the dialog's title and the fields D_ACT3 to D_TOTAL3 follow from
  // that.
  list->setCurrentItem(list->topLevelItem(2));
  {
    // A second handle puts the same client in edit, so the window cannot lock it.
    qn::TQnTable other("TblOther");
    ASSERT_TRUE(company::OpenClientTable(session, other));
    other.SetIndexName("NUMBER");
    ASSERT_TRUE(other.FindKey(other.KeyOf({{"NUMBER", current("NUMBER")}})));
    other.Edit();
    bool dialogShown = false;
    // Closes any modal dialog that shows and notes it; none must show while the client is held.
    QTimer::singleShot(0, window, [&dialogShown] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialogShown = true;
        dialog->close();
      }
    });
    QTest::mouseClick(find<QPushButton>("BtnEditAuto"), Qt::LeftButton);
    // Runs the single shot, so dialogShown is settled before it is checked.
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_FALSE(errors.empty()) << "the lock's error is shown";
    // The window left its client in browse after the failed lock.
    EXPECT_EQ(window->clients().State(), data::DataSetState::Browse);
    // Releases the lock before the real edit below.
    other.Cancel();
  }

  onModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Auto Billing: Three");
    auto* activity = dialog->findChild<QComboBox*>("LupActivity");
    activity->setFocus();
    // Typing "CONS" into the lookup chooses CONSULT.
    QTest::keyClicks(activity, "CONS");
    typeIn(dialog, "EdHours", "12.5");
    typeIn(dialog, "EdRate", "1250");
    // The total is hours times rate: 12.5 × 1250 = 15625, shown as "$15,625.00".
    EXPECT_EQ(dialog->findChild<QLineEdit*>("EdTotal")->text().toStdString(), "$15,625.00");
    QTest::mouseClick(dialog->findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  });
  QTest::mouseClick(find<QPushButton>("BtnEditAuto"), Qt::LeftButton);
  ASSERT_EQ(window->clients().State(), data::DataSetState::Edit) << "until the window's Save or Cancel";
  EXPECT_EQ(list->topLevelItem(2)->text(0).toStdString(), "CONSULT");
  EXPECT_EQ(list->topLevelItem(2)->text(3).toStdString(), "$15,625.00");
  // Every value shows whole in its column.
  constexpr int kCellMargins = 6;
  for (int c = 0; c < list->columnCount(); ++c)
    EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(list->topLevelItem(2)->text(c)) + kCellMargins)
        << list->headerItem()->text(c).toStdString();
  QTest::mouseClick(find<QPushButton>("BtnSave"), Qt::LeftButton);
  // Read straight from the table file, apart from the window and its tables.
  EXPECT_EQ(dbfread("[(c['D_ACT3'], c['D_HOURS3'], c['D_RATE3'], c['D_TOTAL3']) for c in t('Client') "
                    "if c['NUMBER'] == '" + current("NUMBER") + "']"),
            "('CONSULT', 12.5, 1250.0, 15625.0)\n");
}

TEST_F(ClientWindowTest, TheMenuQueuesTheClientsLabel) {
  QAction* queue = menuAction("Add Client to Label Queue");
  ASSERT_NE(queue, nullptr);
  queue->trigger();
  // One information box names the client whose address was queued.
  EXPECT_EQ(boxes,
            std::vector<std::string>{"The address for Anderson Hardware Supply has been added to the label queue."});
  qn::TQnTable labels("TblCheck");
  ASSERT_TRUE(company::OpenLabelsTable(session, labels));
  labels.SetIndexName("NUMBER");
  EXPECT_TRUE(labels.FindKey(labels.KeyOf({{"NUMBER", "ANDERSON"}})));
}

TEST_F(ClientWindowTest, ClosingAsksToSaveAClientInEdit) {
  // Retyping the name puts the client in edit.
  retype(find<ui::DbEdit>("EdName"), "Anderson Hardware Ltd");
  // The recorded question is answered Yes, so the change is saved and the close goes ahead.
  EXPECT_TRUE(window->close());
  EXPECT_EQ(boxes, std::vector<std::string>{"Save changes to this Client?"});
  // The window frees itself through a deferred delete, so deferred deletes are run before the
  // QPointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "the window frees itself";
  qn::TQnTable clients("TblCheck");
  ASSERT_TRUE(company::OpenClientTable(session, clients));
  clients.SetIndexName("NUMBER");
  ASSERT_TRUE(clients.FindKey("ANDERSON"));
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Anderson Hardware Ltd");
}

// A name is data: HTML in it shows as its letters and cannot reword the question.
TEST_F(ClientWindowTest, TheDeleteQuestionShowsAClientNameHoldingHtmlAsItsText) {
  // Markup and an open HTML comment that could hide the rest of the question if the box read it as
  // rich text.
  const QString name = "<font color=red>Click OK to KEEP this client.</font><!--";
  data::DataSet& clients = window->clients();
  clients.Append();  // a client nothing refers to, so the question comes
  clients.FieldByName("NUMBER").SetAsString("ZHTML");
  clients.FieldByName("NAME").SetAsString(name.toStdString());
  clients.Post();
  ASSERT_EQ(current("NUMBER"), "ZHTML");
  // An empty ClientBoxes makes the window show a real message box, whose text and format are then
  // read.
  window->boxes = ClientBoxes{};  // the real box
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  onModal([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    format = box->textFormat();
    // Cancel, so the client is kept.
    box->button(QMessageBox::Cancel)->click();
  });
  QTest::mouseClick(find<QPushButton>("BtnDeleteClient"), Qt::LeftButton);
  EXPECT_EQ(shown, "Are you sure you want to Delete " + name + "?");
  // Plain text, so the name shows letter by letter and cannot change the question's wording.
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(current("NUMBER"), "ZHTML") << "Cancel keeps the client";
}

TEST_F(ClientWindowTest, TheCustomFieldCaptionsComeFromSetupAndFollowItsChanges) {
  EXPECT_EQ(find<QLabel>("LblCustom1")->text().toStdString(), "Referred By");
  EXPECT_EQ(find<QLabel>("LblCustom10")->text().toStdString(), "Tax Exempt");
  {
    qn::TQnTable setup("TblSetup");
    ASSERT_TRUE(company::OpenSetupTable(session, setup));
    setup.First();
    setup.Edit();
    setup.FieldByName("USERFIELD1").SetAsString("Introduced By");
    // USERFIELD0 is the caption of the tenth custom field, LblCustom10.
    setup.FieldByName("USERFIELD0").SetAsString("Exempt From Tax");
    setup.Post();
  }
  QEvent changed(ui::SetupChangedEvent());
  // Sent by hand as the setup change notice; the window reads its captions again on it.
  QApplication::sendEvent(window, &changed);
  EXPECT_EQ(find<QLabel>("LblCustom1")->text().toStdString(), "Introduced By");
  EXPECT_EQ(find<QLabel>("LblCustom10")->text().toStdString(), "Exempt From Tax");
}

TEST_F(ClientWindowTest, AChangedIdKeepsTheDialogOpenWhileInUseAndThenMovesTheSlips) {
  const std::string id = current("NUMBER");
  onModal([](QWidget* dialog) {
    // An ID already in use keeps the dialog open, so the second ID can be typed into it.
    typeIn(dialog, "EdClientNo", "KESSLER");
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    typeIn(dialog, "EdClientNo", "ANDERSON2");
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
  });
  QAction* change = menuAction("Change Client ID...");
  ASSERT_NE(change, nullptr);
  change->trigger();
  EXPECT_EQ(boxes, std::vector<std::string>{"The selected new ID is already in use.  Please select a unique ID."});
  EXPECT_EQ(current("NUMBER"), "ANDERSON2");
  // The command checks one right, with the key "C12".
  EXPECT_EQ(host.rights, std::vector<std::string>{"C12"});
  // All statuses, so every slip of the client is listed under its new ID.
  choose("SlipTypestoView", 0);
  qn::TQnTable& slips = window->slips();
  slips.First();
  ASSERT_FALSE(slips.Eof()) << "the slips follow the new ID";
  EXPECT_EQ(slips.FieldByName("SL_CLIENT").AsString(), "ANDERSON2");
  EXPECT_NE(id, "ANDERSON2");
}


// The receivables pages, on a client of its own.
class ClientReceivablesTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    qn::TQnTable& clients = window->clients();
    // Added through the window's table, so the window moves to it: a client with no slips,
    // invoices or payments.
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString("ZZPAY");
    clients.FieldByName("NAME").SetAsString("Zed Payments");
    clients.Post();
    ASSERT_EQ(current("NUMBER"), "ZZPAY");
  }
  void addInvoice(long number, const char* original, const char* unpaid, data::TDateTime due) {
    qn::TQnTable invoices("TblInvoiceSeed");
    ASSERT_TRUE(company::OpenInvoiceTable(session, invoices));
    invoices.Append();
    invoices.FieldByName("INV_CLIENT").SetAsString("ZZPAY");
    invoices.FieldByName("INV_NUMBER").SetAsInteger(number);
    invoices.FieldByName("INV_DATE").SetAsDateTime(due);
    // The invoice date and its due date are both `due`, so the invoice ages from that day.
    invoices.FieldByName("INV_DUE").SetAsDateTime(due);
    invoices.FieldByName("INV_OTOTAL").SetAsCurrency(company::billing::Money(original));
    invoices.FieldByName("INV_UTOTAL").SetAsCurrency(company::billing::Money(unpaid));
    invoices.Post();
    // The window's invoice table is refreshed so that it lists the new invoice.
    window->invoices().Refresh();
  }
  void addSlip(long number, int slipStatus, long invoice, const char* hours, const char* total) {
    qn::TQnTable slips("TblSlipSeed");
    ASSERT_TRUE(company::OpenSlipTable(session, slips));
    slips.Append();
    slips.FieldByName("SL_NUMBER").SetAsInteger(number);
    slips.FieldByName("SL_CLIENT").SetAsString("ZZPAY");
    slips.FieldByName("SL_STATUS").SetAsInteger(slipStatus);
    // The tests pass -1 for a slip on no invoice, and a billed invoice's number for slips with
    // status 9.
    slips.FieldByName("SL_INVOICE").SetAsInteger(invoice);
    slips.FieldByName("SL_DATEBEG").SetAsDateTime(company::CurrentDate());
    slips.FieldByName("SL_HOURS").SetAsCurrency(company::billing::Money(hours));
    slips.FieldByName("SL_TOTAL").SetAsCurrency(company::billing::Money(total));
    slips.Post();
  }
  // A check of the client applied in part or whole to `invoice`.
  void addPayment(long unique, const char* check, const char* desc, const char* amount, long invoice,
                  const char* applied) {
    qn::TQnTable headers("TblPaymentHSeed"), lines("TblPaymentDSeed");
    ASSERT_TRUE(company::OpenPaymentHTable(session, headers));
    ASSERT_TRUE(company::OpenPaymentDTable(session, lines));
    headers.Append();
    // The header and its line share PMT_UNIQUE and UNIQUE; the line applies `applied` of the
    // check's `amount` to `invoice`.
    headers.FieldByName("PMT_UNIQUE").SetAsInteger(unique);
    headers.FieldByName("PMT_CLIENT").SetAsString("ZZPAY");
    headers.FieldByName("PMT_CHECK").SetAsString(check);
    headers.FieldByName("PMT_DESC").SetAsString(desc);
    headers.FieldByName("PMT_DATE").SetAsDateTime(company::CurrentDate());
    headers.FieldByName("PMT_AMOUNT").SetAsCurrency(company::billing::Money(amount));
    headers.Post();
    lines.Append();
    lines.FieldByName("UNIQUE").SetAsInteger(unique);
    lines.FieldByName("INVNUM").SetAsInteger(invoice);
    lines.FieldByName("AMTPOSTED").SetAsCurrency(company::billing::Money(applied));
    lines.Post();
  }
  void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
  QString box(const char* edit) { return find<QLineEdit>(edit)->text(); }
};

TEST_F(ClientReceivablesTest, TheCommandsOpenTheirWindowsForTheClientAndItsInvoice) {
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabInvoices"));
  // Apply Payment stays off until the client has an invoice.
  EXPECT_FALSE(find<QPushButton>("BtnApplyPayment")->isEnabled()) << "no invoice yet";
  click("BtnNewInvoice");
  EXPECT_EQ(session.InvoiceClientID, "ZZPAY");
  // New Invoice only sets InvoiceClientID and opens the window, so the invoice it would create is
  // added here.
  addInvoice(99001, "120", "120", company::CurrentDate());
  EXPECT_TRUE(find<QPushButton>("BtnApplyPayment")->isEnabled());
  click("BtnApplyPayment");
  EXPECT_EQ(session.PaymentClientID, "ZZPAY");
  click("BtnReprint");
  // Reprint takes the number of the current invoice, the only one of the client.
  EXPECT_EQ(session.ReprintInvoiceNumber, 99001);
  std::vector<std::string> names;
  for (const std::string& opened : host.opened) names.push_back(opened.substr(0, opened.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"FrmInvoices", "FrmApplyPmts", "ReprintInvoice"}));
  // The last right checked is Reprint's, key "C18".
  EXPECT_EQ(host.rights.back(), "C18");
}

TEST_F(ClientReceivablesTest, TheSnapshotTotalsAndAgesTheClientAndAnotherClientClearsIt) {
  addSlip(99101, 0, -1, "2", "100");
  addSlip(99102, 1, -1, "1", "50");
  addSlip(99103, 9, 99001, "1.5", "150");
  addInvoice(99001, "150", "150", company::CurrentDate() - 31);
  addInvoice(99002, "40", "40", company::CurrentDate());
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabSnapshot"));
  click("BtnCalcStatus");
  // Unbilled are the slips with status 0 and 1: hours 2 + 1 = 3.00 and amounts 100 + 50 = $150.00.
  EXPECT_EQ(box("EdUnbilledHours"), "3.00");
  EXPECT_EQ(box("EdUnbilledAmt"), "$150.00");
  // Billed overall is the status 9 slip, $150.00; the hours this month show 1.50, that slip's
  // hours alone.
  EXPECT_EQ(box("EdBillOverall"), "$150.00");
  EXPECT_EQ(box("EdHoursMTD"), "1.50");
  // Receivables are the unpaid totals of both invoices: 150 + 40 = $190.00.
  EXPECT_EQ(box("EdTotalAR"), "$190.00");
  QPieSeries* pie = window->agingSeries();
  ASSERT_EQ(pie->count(), 4);
  QStringList labels, legend;
  for (QPieSlice* slice : pie->slices()) labels << slice->label();
  for (QLegendMarker* marker : pie->chart()->legend()->markers(pie)) legend << marker->label();
  // The slices go Current, Over 30, Over 60, Over 90: the invoice due today is current ($40.00),
  // the one due 31 days ago is over 30 ($150.00).
  EXPECT_EQ(labels, (QStringList{"$40.00", "$150.00", "$0.00", "$0.00"}));
  EXPECT_EQ(legend, (QStringList{"Current $40.00", "Over 30 $150.00", "Over 60 $0.00", "Over 90 $0.00"}));
  EXPECT_EQ(pie->slices()[0]->color(), QColor(Qt::darkBlue));
  EXPECT_EQ(pie->slices()[3]->color(), QColor(Qt::red));
  // Over 30 holds the largest amount.
  EXPECT_TRUE(pie->slices()[1]->isExploded()) << "the biggest slice is pulled out";

  // Moving to another client clears the snapshot rather than recomputing it.
  window->clients().Prior();
  EXPECT_EQ(box("EdTotalAR"), "$0.00");
  EXPECT_EQ(pie->count(), 0);
}

// At the window's first size every slice's amount and every legend line show whole, inside
// the chart, with all four ages owed.
TEST_F(ClientReceivablesTest, TheSnapshotChartShowsEveryAmountWhole) {
  const data::TDateTime today = company::CurrentDate();
  // One invoice in each age: due today and 35, 65 and 95 days ago.
  addInvoice(99001, "12345.67", "12345.67", today);
  addInvoice(99002, "2345.00", "2345.00", today - 35);
  addInvoice(99003, "99999.99", "99999.99", today - 65);
  addInvoice(99004, "450.00", "450.00", today - 95);
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabSnapshot"));
  click("BtnCalcStatus");
  QApplication::processEvents();
  auto* view = find<QChartView>("Chart1");
  // The visible part of the scene, grown by a pixel each way for rounding.
  const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect().adjusted(-1, -1, 1, 1);
  QStringList texts;
  for (const QGraphicsItem* item : view->scene()->items()) {
    // A group only holds others, which are looked at themselves.
    if (!item->isVisible() || dynamic_cast<const QGraphicsItemGroup*>(item)) continue;
    // Every visible item, texts included, must lie within the visible part.
    EXPECT_TRUE(shown.contains(item->sceneBoundingRect())) << "an item beyond the chart's edge";
    if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item)) texts << text->toPlainText();
  }
  for (const QLegendMarker* marker : window->agingSeries()->chart()->legend()->markers())
    EXPECT_TRUE(texts.contains(marker->label())) << marker->label().toStdString() << " is cut short";
  EXPECT_TRUE(texts.contains("Over 60 $99,999.99"));
}

// At its first size the invoice's detail shows every column of its slips and payments
// whole: each holds its title and its widest value, and all lie in the grid's sight.
TEST_F(ClientReceivablesTest, TheInvoiceDetailShowsEveryColumnWhole) {
  // Large hours and amounts make the widest values the columns must hold.
  addSlip(99103, 9, 99001, "1234.50", "98765.43");
  addInvoice(99001, "98765.43", "0.01", company::CurrentDate());
  addPayment(99501, "100234", "Payment - thank you", "98765.42", 99001, "98765.42");
  // Built on the window's invoice table, whose current row is invoice 99001, the only one of the
  // client.
  billing::TFrmInvDetail detail(session, window->invoices());
  ASSERT_FALSE(detail.openFailed());
  detail.show();
  QApplication::processEvents();
  for (const char* name : {"GridSlips", "GridPayments"}) {
    const QTableView* view = detail.findChild<ui::DbGrid*>(name)->view();
    const QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 1) << name;
    // Titles are measured in a bold copy of the header font.
    QFont bold = view->horizontalHeader()->font();
    bold.setBold(true);
    for (int column = 0; column < model->columnCount(); ++column) {
      const QString title = model->headerData(column, Qt::Horizontal).toString();
      const QString value = model->data(model->index(0, column)).toString();
      const int width = view->columnWidth(column);
      EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title)) << name << " " << title.toStdString();
      EXPECT_GE(width, view->fontMetrics().horizontalAdvance(value)) << name << " " << value.toStdString();
    }
    // All columns together fit the grid's width, so none lies past the right edge.
    EXPECT_LE(view->horizontalHeader()->length(), view->viewport()->width()) << name << ": a column beyond sight";
  }
}

TEST_F(ClientReceivablesTest, DeletingAnInvoiceAsksAndReversesItAPaidOneIsKept) {
  addSlip(99103, 9, 99001, "1.5", "150");
  // Invoice 99002 has 30 of 80 unpaid, so it is partly paid; 99001 is unpaid in full.
  addInvoice(99002, "80", "30", company::CurrentDate());
  addInvoice(99001, "150", "150", company::CurrentDate());
  qn::TQnTable& invoices = window->invoices();
  invoices.First();
  // The invoice list shows 99002 first.
  ASSERT_EQ(invoices.FieldByName("INV_NUMBER").AsInteger(), 99002);
  click("BtnDeleteInvoice");
  // The paid invoice is kept and the box says why.
  EXPECT_EQ(boxes.back(), company::billing::kInvoicePaid);
  invoices.Next();
  click("BtnDeleteInvoice");
  // The unpaid invoice brings the question, which the recorder answers Yes, so it is deleted.
  EXPECT_EQ(boxes.back(), company::billing::kDeleteInvoiceQuestion);
  // Deletion checks the right with the key "C17".
  EXPECT_EQ(host.rights.back(), "C17");
  invoices.First();
  EXPECT_EQ(invoices.FieldByName("INV_NUMBER").AsInteger(), 99002);
  invoices.Next();
  EXPECT_TRUE(invoices.Eof()) << "invoice 99001 is gone";
  qn::TQnTable slips("TblSlipCheck");
  ASSERT_TRUE(company::OpenSlipTable(session, slips));
  slips.SetIndexName("SL_NUMBER");
  ASSERT_TRUE(slips.FindKey(slips.KeyOf({{"SL_NUMBER", "99103"}})));
  // Its slip goes back to status 2 with no invoice (-1).
  EXPECT_EQ(slips.FieldByName("SL_STATUS").AsInteger(), 2);
  EXPECT_EQ(slips.FieldByName("SL_INVOICE").AsInteger(), -1);
}

TEST_F(ClientReceivablesTest, ReceivedFundsRaiseTheBalanceAndShowInTheHistory) {
  addInvoice(99001, "150", "150", company::CurrentDate());
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabMisc"));
  onModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Receive Funds");
    typeIn(dialog, "EdAmount", "250");
    typeIn(dialog, "EdDesc", "Retainer");
    QTest::mouseClick(dialog->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  });
  click("BtnReceiveFunds");
  // Receive Funds checks the right with the key "C16".
  EXPECT_EQ(host.rights.back(), "C16");
  // The unapplied balance is the 250 just received.
  EXPECT_EQ(box("EdUnapplied"), "$250.00");
  // The client is back in browse after the funds are stored.
  EXPECT_EQ(window->clients().State(), data::DataSetState::Browse);
  qn::TQnTable funds("TblFundCheck");
  ASSERT_TRUE(company::OpenFundTable(session, funds));
  // The last fund row is the one just received.
  funds.Last();
  EXPECT_EQ(funds.FieldByName("CLIENT").AsString(), "ZZPAY");
  EXPECT_EQ(funds.FieldByName("DESC").AsString(), "Retainer");
  EXPECT_EQ(funds.FieldByName("AMOUNT").AsCurrency(), company::billing::Money("250"));
  EXPECT_EQ(funds.FieldByName("DATE").AsDateTime(), company::CurrentDate());

  // The invoice's detail shows its values and the payments applied to it.
  addPayment(99777, "CHK9", "", "50", 99001, "50");
  find<QTabWidget>("PageControl1")->setCurrentWidget(find<QWidget>("TabInvoices"));
  QString shownTotal;
  onModal([&shownTotal](QWidget* dialog) {
    // Reads the detail dialog's labels and the first payment's columns 0 and 3, then closes it
    // with OK.
    const QAbstractItemModel* payments = dialog->findChild<ui::DbGrid*>("GridPayments")->model();
    shownTotal = dialog->findChild<QLabel*>("LblInvTotal")->text() + " " +
                 dialog->findChild<QLabel*>("LblInvoiceNumber")->text() + " " +
                 payments->data(payments->index(0, 0)).toString() + " " + payments->data(payments->index(0, 3)).toString();
    QTest::mouseClick(dialog->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  });
  click("BtnViewDetail");
  // The invoice's original total, its number, and the check CHK9 applying $50.00.
  EXPECT_EQ(shownTotal, "$150.00 99001 CHK9 $50.00");
}

}  // namespace
}  // namespace timeentry
