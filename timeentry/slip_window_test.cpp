/*
 * Drives the time slip window through the widgets a user would touch, with the sample company's
 * tables underneath, and checks both what the window shows and what lands in the Slip file. The
 * fixture's helpers edit master records directly (setRecord, setClientRates) and read the Track
 * counter before and after a save (nextSlip). They also read a stored slip back through a separate
 * Python dbfread script (storedSlip), so stored values are checked on the file itself, not on the
 * window's dataset. launch sets the session's mode and number before building the window, and open
 * also sets the client, waits for activation and expects the open to have succeeded. ModalHand
 * handlers for the dialogs and message boxes a click raises are queued before that click.
 */
#include "timeentry/slip_window.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/slip_number.h"
#include "tests/testing.h"
#include "timeentry/master_records_testing.h"
#include "ui/db_lookup_combo.h"

namespace timeentry {
namespace {

using namespace std::chrono_literals;
using timeentry_testing::ModalHand;

// Fixture on the sample company that gives each test its own settings folder, plus helpers that
// type into, click and read the window's controls by object name.
class SlipWindowTest : public timeentry_testing::SampleCompanyTest {
 protected:
  void SetUp() override {
    SampleCompanyTest::SetUp();
    // In a child role only the base setup runs: the settings folder and ini name are left as they
    // are.
    if (!testing_support::childRole().empty()) return;
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    // XDG_CONFIG_HOME points into the test's temporary directory, so the settings ini that windows
    // write lands there and not in the user's real configuration.
    std::filesystem::create_directories(dir.path() / "config" / "Corrindel");
    // With an ini name set, windows read and write their settings, such as sort orders, in that
    // folder.
    host.session_.SettingsIniName = "Corrindel.ini";
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    // The variable is removed before the base teardown, so a later test never inherits this test's
    // folder.
    SampleCompanyTest::TearDown();
  }

  // Writes fields of one record of a company table, as another window would have.
  void setRecord(const std::string& table, const char* keyField, const std::string& key,
                 const std::vector<std::pair<std::string, std::string>>& values) {
    // An ASSERT failing here returns from this helper only, not from the test, though the failure
    // is still recorded.
    qn::TQnTable t(table);
    ASSERT_TRUE(company::OpenCompanyTable(host.session_, t, table + ".dbf"));
    ASSERT_TRUE(t.Locate(keyField, {key}, 0)) << key;
    t.Edit();
    // Every value is written as a string and converted by the field, so numbers and flags are
    // passed as text.
    for (const auto& [field, value] : values) t.FieldByName(field).SetAsString(value);
    t.Post();
  }
  // Five client rates of which `zeroes` are left 0, the default rate number and the source.
  void setClientRates(const std::string& client, int source, int rateDef, std::vector<std::string> rates) {
    // B_RATESRC and B_RATEDEF are written first; the loop then adds rate and description pairs.
    std::vector<std::pair<std::string, std::string>> values = {{"B_RATESRC", std::to_string(source)},
                                                               {"B_RATEDEF", std::to_string(rateDef)}};
    for (std::size_t n = 0; n < 5; ++n) {
      // Missing rates are padded with "0": {"80","95","140"} gives B_RATE1..3 = 80, 95, 140 and
      // B_RATE4 and B_RATE5 = 0, which is why such a client has no rate 5.
      values.push_back({"B_RATE" + std::to_string(n + 1), n < rates.size() ? rates[n] : "0"});
      // Every rate gets the description "Rate n", which is the text after the dash in the rate
      // list, as in "$120.00 - Rate 3".
      values.push_back({"B_RATE" + std::to_string(n + 1) + "D", "Rate " + std::to_string(n + 1)});
    }
    setRecord("Client", "NUMBER", client, values);
  }
  // The counter for the next slip number, read from the first Track record; a save that takes a
  // number raises it by one.
  double nextSlip() {
    qn::TQnTable track("Track");
    company::OpenTrackTable(host.session_, track);
    track.First();
    return track.FieldByName("NEXTSLIP").AsFloat();
  }
  // The stored slip of this number as python3-dbfread reads it.
  QJsonObject storedSlip(double number) {
    // Receives the script's exit code, which is expected to be 0, with its output shown on
    // failure.
    int exit = 0;
    // The number is cast to long so the script compares it with the integer SL_NUMBER that dbfread
    // returns; trailing NULs are stripped from strings, and default=str turns dates into ISO text.
    const std::string out = testing_support::runPython(
        "import dbfread, json\n"
        "for r in dbfread.DBF(" + testing_support::pythonQuote(tablePath("Slip")) + ", encoding='cp1252'):\n"
        "    if r['SL_NUMBER'] == " + std::to_string(static_cast<long>(number)) + ":\n"
        // dbfread reads a dBase IV memo's length after its block header, which the length
        // counts: eight bytes past the text trail it.
        "        print(json.dumps({k: v.rstrip('\\0') if isinstance(v, str) else v for k, v in r.items()}, default=str))\n",
        exit);
    EXPECT_EQ(exit, 0) << out;
    // With no matching record nothing is printed, the parse yields no object and an empty
    // QJsonObject comes back, which tests check with isEmpty.
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
  }

  // The window shown as a list launches it, whatever it then shows or refuses.
  std::unique_ptr<TFrmTimeSlip> launch(int mode, long number) {
    // Mode and number go into the session before the window is constructed; launch does not wait,
    // so a window that refuses to open can still be inspected.
    host.session_.TimeSlipMode = mode;
    host.session_.TimeSlipNumber = number;
    auto window = std::make_unique<TFrmTimeSlip>(host);
    // Without this, close() would delete the window while the unique_ptr still owns it; with it,
    // tests can close the window and then check isVisible and the dataset.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
  }
  std::unique_ptr<TFrmTimeSlip> open(int mode, long number = 0, const std::string& client = "") {
    host.session_.TimeSlipClient = client;
    auto window = launch(mode, number);
    // Keyboard input from QTest goes to the focused widget, so the window must be active before
    // any retype or key click.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_FALSE(window->openFailed());
    return window;
  }
  // Finds a child by object name; a missing child records a failure naming it, but the null
  // pointer is still returned.
  template <typename W = QWidget>
  static W* control(TFrmTimeSlip& w, const char* name) {
    W* found = w.findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static void click(TFrmTimeSlip& w, const char* button) { QTest::mouseClick(control<QAbstractButton>(w, button), Qt::LeftButton); }
  // Chooses the lookup's entry of this key.
  static void choose(TFrmTimeSlip& w, const char* lookup, const QString& key) {
    auto* box = control<QComboBox>(w, lookup);
    const int row = box->findText(key);
    // A key the lookup does not list stops this helper before any index is set.
    ASSERT_GE(row, 0) << key.toStdString();
    box->setFocus();
    box->setCurrentIndex(row);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // signal the window reacts to is emitted by hand.
    emit box->activated(row);
  }
  // Replaces a line edit's text as a user would: Ctrl+A selects it, Backspace clears it and the
  // text is typed.
  static void retype(TFrmTimeSlip& w, const char* name, const QString& text) {
    auto* box = control<QLineEdit>(w, name);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    // Tab moves focus away, which ends editing, so the window's handling of the finished entry
    // runs before the helper returns.
    QTest::keyClick(box, Qt::Key_Tab);
  }
  static QStringList rateList(TFrmTimeSlip& w) {
    // Texts of all CmBxRates entries, in order, for comparing with the expected list in one check.
    QStringList items;
    auto* rates = control<QComboBox>(w, "CmBxRates");
    for (int i = 0; i < rates->count(); ++i) items << rates->itemText(i);
    return items;
  }
  // Reads the window's own record in memory, which can differ from the stored slip until Save.
  static double field(TFrmTimeSlip& w, const char* name) { return w.slips().FieldByName(name).AsFloat(); }
};

// A new slip opened for a client takes that client's rates and the chosen activity's defaults,
// computes its total from the hours, and is stored under the counter's number with every field
// checked in the file.
TEST_F(SlipWindowTest, ANewSlipForAClientIsStoredAsTheRulesSayWithTheNextNumber) {
  // A taxable client on its own rates, defaulting to rate three.
  setClientRates("MUELLER", 1, 3, {"100", "110", "120", "130", "140"});
  setRecord("Activity", "ACTIVITY", "COPIES", {{"DEFHOURS", "0"}, {"DEFNOTE", "Copies made."}, {"DEFSTAT", "1"}});
  const double next = nextSlip();
  // Mode 3 with a client opens a new slip for that client straight away.
  auto window = open(3, 0, "MUELLER");
  TFrmTimeSlip& w = *window;
  EXPECT_EQ(w.windowTitle(), "Time Slip Entry");
  EXPECT_EQ(control<QLineEdit>(w, "EdClient")->text(), QString::fromUtf8("Müller & Söhne"));
  EXPECT_EQ(rateList(w), (QStringList{"$100.00 - Rate 1", "$110.00 - Rate 2", "$120.00 - Rate 3",
                                      "$130.00 - Rate 4", "$140.00 - Rate 5"}));
  // Default rate number 3 is the third entry, index 2, so its 120 becomes the slip's rate.
  EXPECT_EQ(control<QComboBox>(w, "CmBxRates")->currentIndex(), 2);
  EXPECT_EQ(field(w, "SL_RATE"), 120);
  EXPECT_EQ(control<QComboBox>(w, "CmBxRateSource")->currentText(), "Client Rates");
  EXPECT_EQ(control<QLineEdit>(w, "EdTotalTime")->text(), "0.00");
  const QAbstractItemModel* timekeepers = control<QComboBox>(w, "DBLupTimekeeper")->model();
  // Two columns, ID and Name, and no third column for a social security number.
  ASSERT_EQ(timekeepers->columnCount(), 2) << "no social security numbers";
  EXPECT_EQ(timekeepers->headerData(1, Qt::Horizontal).toString(), "Name");

  choose(w, "DBLupActivity", "COPIES");  // a taxable expense
  // DEFSTAT 1 of COPIES appears as "On Hold" and is stored as status 1.
  EXPECT_EQ(control<QComboBox>(w, "CmBxStatus")->currentText(), "On Hold") << "the activity's status";
  EXPECT_TRUE(control<QCheckBox>(w, "CkBxTaxable")->isChecked());
  retype(w, "EdTotalTime", "1:30");
  // "1:30" is read as hours and minutes and shown as 1.5 hours; the total is then 1.5 × 120 = 180.
  EXPECT_EQ(control<QLineEdit>(w, "EdTotalTime")->text(), "1.5");
  EXPECT_EQ(field(w, "SL_TOTAL"), 180);
  auto* internal = control<QTextEdit>(w, "MemoInternalNotes");
  internal->setFocus();
  QTest::keyClicks(internal, "Ask about the toner");

  // The save message goes into a label beside the buttons; comparing the width before and after
  // shows that it wraps rather than widening the column.
  const int buttonWidth = control<QPushButton>(w, "BtnSave")->width();
  click(w, "BtnSave");
  // A save takes the counter's number and leaves the counter one higher.
  EXPECT_EQ(nextSlip(), next + 1);
  EXPECT_EQ(control<QLabel>(w, "LblSlipNumber")->text(), "Slip " + QString::number(next) + " saved.")
      << "the user is told the new slip's number";
  // Lets the layout react to the longer label text before the width is measured again.
  QApplication::processEvents();
  EXPECT_EQ(control<QPushButton>(w, "BtnSave")->width(), buttonWidth) << "the message wraps inside the button column";
  const QJsonObject slip = storedSlip(next);
  ASSERT_FALSE(slip.isEmpty());
  EXPECT_EQ(slip["SL_CLIENT"].toString(), "MUELLER");
  EXPECT_EQ(slip["SL_ACT"].toString(), "COPIES");
  EXPECT_EQ(slip["SL_EMPLOY"].toString(), "000") << "the first timekeeper by ID";
  EXPECT_EQ(slip["SL_INVOICE"].toDouble(), -1);
  EXPECT_EQ(slip["SL_HOURS"].toDouble(), 1.5);
  EXPECT_EQ(slip["SL_RATE"].toDouble(), 120);
  EXPECT_EQ(slip["SL_TOTAL"].toDouble(), 180);
  EXPECT_EQ(slip["SL_EXPAMT"].toDouble(), 180) << "an expense keeps its total as the expense amount";
  EXPECT_EQ(slip["SL_TAXABLE"].toString(), "Y");
  EXPECT_EQ(slip["SL_STATUS"].toDouble(), 1);
  EXPECT_EQ(slip["SL_RATESRC"].toDouble(), 1);
  EXPECT_EQ(slip["SL_TIMERON"].toDouble(), 0);
  EXPECT_EQ(slip["SL_DESCCLN"].toString(), "Copies made.");
  // The internal note is stored as RTF text, so the typed words are found inside it rather than
  // matched exactly.
  EXPECT_TRUE(slip["SL_DESCINT"].toString().startsWith("{\\rtf")) << slip["SL_DESCINT"].toString().toStdString();
  EXPECT_TRUE(slip["SL_DESCINT"].toString().contains("Ask about the toner"));
  // A new slip is dated today unless its date is changed.
  EXPECT_EQ(QDate::fromString(slip["SL_DATEBEG"].toString(), Qt::ISODate), QDate::currentDate());

  // Saved, the window waits empty for the next slip.
  EXPECT_FALSE(control<QComboBox>(w, "DBLupClient")->isEnabled());
  EXPECT_TRUE(control<QPushButton>(w, "BtnNew")->isEnabled());
  EXPECT_FALSE(control<QPushButton>(w, "BtnSave")->isEnabled());
  // The next slip begun, the message of the last one goes: this one is not saved.
  click(w, "BtnNew");
  EXPECT_EQ(control<QLabel>(w, "LblSlipNumber")->text(), "");
  // Cancel abandons the new record, so closing raises no question about unsaved changes.
  click(w, "BtnCancel");
  w.close();
  EXPECT_FALSE(w.isVisible()) << "nothing left to ask about";
}

// Enter saves, as the default button does in a dialog, unless the control takes it (a line
// in the notes).
TEST_F(SlipWindowTest, EnterSavesTheSlipWhereNoControlTakesIt) {
  const double next = nextSlip();
  auto window = open(3, 0, "MUELLER");
  TFrmTimeSlip& w = *window;
  // An activity is chosen so the slip has what it needs to be saved.
  choose(w, "DBLupActivity", "CONSULT");
  auto* internal = control<QTextEdit>(w, "MemoInternalNotes");
  internal->setFocus();
  QTest::keyClicks(internal, "first");
  // Return inside the notes stays in the text editor.
  QTest::keyClick(internal, Qt::Key_Return);
  QTest::keyClicks(internal, "second");
  EXPECT_EQ(w.slips().State(), data::DataSetState::Insert) << "Enter in the notes is a new line";
  auto* hours = control<QLineEdit>(w, "EdTotalTime");
  hours->setFocus();
  QTest::keyClick(hours, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(hours, "2:15");
  // Keypad Enter in the hours field is not taken by the field, so it saves like a dialog's default
  // button.
  QTest::keyClick(hours, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_NE(w.slips().State(), data::DataSetState::Insert);
  EXPECT_EQ(nextSlip(), next + 1);
  const QJsonObject slip = storedSlip(next);
  // "2:15" is 2 hours 15 minutes, stored as 2.25.
  EXPECT_EQ(slip["SL_HOURS"].toDouble(), 2.25);
  EXPECT_TRUE(slip["SL_DESCINT"].toString().contains("second"));
}

TEST_F(SlipWindowTest, NewSlipsFollowTheClientsRatesAndTheLastSlipsDate) {
  // Rates of 0 are left out of the list: 0, 80, 0, 95, 140 gives entries for rates 2, 4 and 5, so
  // default rate 5 is index 2.
  setClientRates("ANDERSON", 1, 5, {"0", "80", "0", "95", "140"});  // rate 5 is the third entry
  // The padding leaves rate 5 at 0, so it has no entry and no default is selected.
  setClientRates("BRIGHTSIDE", 1, 5, {"80", "95", "140"});            // no rate 5: none chosen
  setRecord("Client", "NUMBER", "CARVER", {{"B_RATESRC", "4"}});
  setRecord("Activity", "ACTIVITY", "AUDIT", {{"FLATAMOUNT", "350"}});
  // Mode 4 without a number opens with no slip: the controls wait for New.
  auto window = open(4);
  TFrmTimeSlip& w = *window;
  EXPECT_FALSE(control<QComboBox>(w, "DBLupClient")->isEnabled()) << "fields off until New";
  EXPECT_EQ(control<QLineEdit>(w, "EdClient")->text(), "No Client Selected");
  click(w, "BtnNew");
  ASSERT_EQ(w.slips().State(), data::DataSetState::Insert);

  choose(w, "DBLupClient", "ANDERSON");
  EXPECT_EQ(rateList(w), (QStringList{"$80.00 - Rate 2", "$95.00 - Rate 4", "$140.00 - Rate 5"}));
  EXPECT_EQ(control<QComboBox>(w, "CmBxRates")->currentIndex(), 2) << "the entry of rate number 5";
  EXPECT_EQ(field(w, "SL_RATE"), 140);

  // A typed rate selects its entry, or becomes a one-time rate.
  struct Typed {
    const char* typed;
    const char* shown;
    int entries, selected;
  } typed[] = {{"80", "$80.00", 3, 0}, {"87.5", "$87.50", 4, 3}};
  for (const Typed& t : typed) {
    retype(w, "EdHourlyRate", t.typed);
    EXPECT_EQ(control<QLineEdit>(w, "EdHourlyRate")->text(), t.shown);
    EXPECT_EQ(rateList(w).size(), t.entries) << t.typed;
    EXPECT_EQ(control<QComboBox>(w, "CmBxRates")->currentIndex(), t.selected) << t.typed;
  }
  EXPECT_EQ(rateList(w).last(), "$87.50 - One-Time Rate");
  EXPECT_EQ(field(w, "SL_RATE"), 87.5);

  // A project of the client goes when the client changes.
  auto* projects = control<QComboBox>(w, "DBLupProject");
  choose(w, "DBLupClient", "BRIGHTSIDE");
  // The new client's default rate number has no entry, so nothing is selected and the rate is 0.
  EXPECT_EQ(control<QComboBox>(w, "CmBxRates")->currentIndex(), -1) << "no entry for rate number 5";
  EXPECT_EQ(field(w, "SL_RATE"), 0);
  EXPECT_EQ(projects->count(), 2) << "only the client's projects";
  choose(w, "DBLupProject", "BRIGHTSI-YE25");
  EXPECT_EQ(company::Trim(w.slips().FieldByName("SL_PROJECT").AsString()), "BRIGHTSI-YE25");
  EXPECT_EQ(control<QLineEdit>(w, "EdProject")->text(), "Year-end financial statements");
  // Back on ANDERSON the rate returns to its default 140, and that is what is saved: the one-time
  // 87.50 does not outlast the client change.
  choose(w, "DBLupClient", "ANDERSON");
  // Only ANDERSON's projects are listed now, and the BRIGHTSIDE project chosen before is cleared
  // from the slip.
  EXPECT_EQ(projects->count(), 1);
  EXPECT_EQ(company::Trim(w.slips().FieldByName("SL_PROJECT").AsString()), "");
  EXPECT_EQ(control<QLineEdit>(w, "EdProject")->text(), "No Project Selected");

  // The next slip is dated like the one just saved.
  const data::TDateTime date = data::EncodeDate(2025, 3, 4);
  // The date is set on the record itself rather than through the date control.
  w.slips().FieldByName("SL_DATEBEG").SetAsDateTime(date);
  retype(w, "EdTotalTime", "1.25");
  const double next = nextSlip();
  click(w, "BtnSave");
  ASSERT_NE(w.slips().State(), data::DataSetState::Insert);
  const QJsonObject slip = storedSlip(next);
  ASSERT_FALSE(slip.isEmpty());
  EXPECT_EQ(slip["SL_CLIENT"].toString(), "ANDERSON");
  EXPECT_EQ(slip["SL_PROJECT"].toString(), "");
  // No activity was chosen for this slip, so it keeps the activity it started with.
  EXPECT_EQ(slip["SL_ACT"].toString(), "AUDIT");
  EXPECT_EQ(slip["SL_DATEBEG"].toString(), "2025-03-04");
  EXPECT_EQ(slip["SL_RATESRC"].toDouble(), 1);
  EXPECT_EQ(slip["SL_RATE"].toDouble(), 140);
  EXPECT_EQ(slip["SL_HOURS"].toDouble(), 1.25);
  // Client rates apply: 1.25 × 140 = 175, and the activity's flat amount of 350 plays no part.
  EXPECT_EQ(slip["SL_TOTAL"].toDouble(), 175);
  EXPECT_EQ(slip["SL_EXPAMT"].toDouble(), 0) << "not an expense";
  EXPECT_EQ(slip["SL_TAXABLE"].toString(), "N");
  EXPECT_EQ(slip["SL_INVOICE"].toDouble(), -1);
  EXPECT_EQ(slip["SL_STATUS"].toDouble(), 2);
  EXPECT_EQ(nextSlip(), next + 1);
  click(w, "BtnNew");
  // New copies the date of the slip just saved rather than taking today's.
  EXPECT_EQ(w.slips().FieldByName("SL_DATEBEG").AsDateTime(), date);
  click(w, "BtnCancel");
}

// Rate source 4 of the client opens the slip as "Fixed Amount": the total is the activity's flat
// amount, the rate is 0 and the rate controls and timer are disabled.
TEST_F(SlipWindowTest, AFixedAmountSlipTakesTheFlatAmountAndHasNoTimer) {
  setRecord("Client", "NUMBER", "CARVER", {{"B_RATESRC", "4"}});
  setRecord("Activity", "ACTIVITY", "AUDIT", {{"FLATAMOUNT", "350"}});  // the first activity
  auto window = open(3, 0, "CARVER");
  TFrmTimeSlip& w = *window;
  EXPECT_EQ(control<QComboBox>(w, "CmBxRateSource")->currentText(), "Fixed Amount");
  EXPECT_EQ(field(w, "SL_RATE"), 0);
  EXPECT_EQ(field(w, "SL_TOTAL"), 350);
  EXPECT_TRUE(control<QLineEdit>(w, "EdBillingTotal")->isEnabled());
  EXPECT_FALSE(control<QLineEdit>(w, "EdHourlyRate")->isEnabled());
  EXPECT_FALSE(control<QComboBox>(w, "CmBxRates")->isEnabled());
  EXPECT_FALSE(control<QPushButton>(w, "BtnTimer")->isEnabled());
  // A fixed amount slip lists no rates at all.
  EXPECT_TRUE(rateList(w).isEmpty());
  retype(w, "EdTotalTime", "2");
  retype(w, "EdBillingTotal", "375");
  // With a fixed amount, hours do not recompute the total, so the typed 375 stays after 2 hours
  // are entered.
  EXPECT_EQ(field(w, "SL_TOTAL"), 375) << "typed over, and hours do not change it";
  click(w, "BtnCancel");
}

// An hourly slip switched to the fixed amount keeps no hourly rate: the invoice would print
// it as the unit price beside the amount.
TEST_F(SlipWindowTest, ASlipSwitchedToTheFixedAmountIsStoredWithoutItsHourlyRate) {
  setClientRates("MUELLER", 1, 3, {"100", "110", "160"});
  setRecord("Activity", "ACTIVITY", "COPIES", {{"FLATAMOUNT", "30"}});
  const double next = nextSlip();
  auto window = open(3, 0, "MUELLER");
  TFrmTimeSlip& w = *window;
  choose(w, "DBLupActivity", "COPIES");
  EXPECT_EQ(field(w, "SL_RATE"), 160);
  // Switching the source zeroes the rate 160 and puts the activity's flat 30 in the total.
  choose(w, "CmBxRateSource", "Fixed Amount");
  EXPECT_EQ(field(w, "SL_RATE"), 0);
  EXPECT_EQ(field(w, "SL_TOTAL"), 30);
  retype(w, "EdBillingTotal", "42");
  click(w, "BtnSave");
  const QJsonObject slip = storedSlip(next);
  ASSERT_FALSE(slip.isEmpty());
  // Rate source 4 is stored, with the typed total 42 also as the expense amount, since COPIES is
  // an expense.
  EXPECT_EQ(slip["SL_RATESRC"].toDouble(), 4);
  EXPECT_EQ(slip["SL_RATE"].toDouble(), 0);
  EXPECT_EQ(slip["SL_TOTAL"].toDouble(), 42);
  EXPECT_EQ(slip["SL_EXPAMT"].toDouble(), 42);
}

TEST_F(SlipWindowTest, TheTimerCountsMinutesAndSetsTheStatus) {
  // The timer case starts from typed hours and adds the minutes the timer counts.
  auto window = open(3, 0, "ANDERSON");
  TFrmTimeSlip& w = *window;
  retype(w, "EdTotalTime", "0.50");
  click(w, "BtnTimer");
  EXPECT_EQ(control<QPushButton>(w, "BtnTimer")->text(), "Stop Timer");
  // While the timer runs, the button that opens the time dialog is disabled and the status is
  // "Pending".
  EXPECT_FALSE(control<QToolButton>(w, "BtnTotalTime")->isEnabled());
  EXPECT_EQ(control<QComboBox>(w, "CmBxStatus")->currentText(), "Pending");
  auto* timer = w.findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  // One tick every 60000 ms, that is a minute.
  EXPECT_EQ(timer->interval(), 60000);
  // The timeout signal is invoked directly three times, so the test need not wait three real
  // minutes.
  for (int tick = 0; tick < 3; ++tick) QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
  // 0.50 hours plus 3 minutes (3 / 60 = 0.05 hours) shows as 0.55.
  EXPECT_EQ(control<QLineEdit>(w, "EdTotalTime")->text(), "0.55");
  click(w, "BtnTimer");
  EXPECT_EQ(control<QPushButton>(w, "BtnTimer")->text(), "Start &Timer");
  // Stopping the timer sets "Ready To Bill" and clears SL_TIMERON.
  EXPECT_EQ(control<QComboBox>(w, "CmBxStatus")->currentText(), "Ready To Bill");
  EXPECT_EQ(field(w, "SL_TIMERON"), 0);
}

TEST_F(SlipWindowTest, ARunningSlipReopenedCountsTheTimeItWasClosedAndTimesComeFromTheDialog) {
  qn::TQnTable slips("Slip");
  ASSERT_TRUE(company::OpenSlipTable(host.session_, slips));
  // A slip billed by hours is needed, since a fixed amount slip has no timer.
  ASSERT_TRUE(slips.Locate("SL_STATUS;SL_RATESRC", {"2", "2"}, 0));  // hours, not a fixed amount
  const long number = static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat());
  // Saved running with 1.00 hours an hour and a half ago.
  const data::TDateTime saved = company::CurrentDate() + company::CurrentTime() - 1.5 / 24;
  slips.Edit();
  slips.FieldByName("SL_TIMERON").SetAsInteger(1);
  slips.FieldByName("SL_HOURS").SetAsFloat(1);
  // The date part goes into SL_TMRDATE and the time of day into SL_TMRTIME; flooring handles a
  // time shortly after midnight, which falls on the previous day.
  slips.FieldByName("SL_TMRDATE").SetAsDateTime(std::floor(saved));
  slips.FieldByName("SL_TMRTIME").SetAsString(company::TimeOfDayText(saved - std::floor(saved)));
  slips.Post();
  slips.Close();

  // Mode 1 opens an existing slip for editing.
  auto window = open(1, number);
  TFrmTimeSlip& w = *window;
  // The stored 1.00 hours plus the 1.5 hours since it was saved running shows as 2.50, and the
  // timer carries on.
  EXPECT_EQ(control<QLineEdit>(w, "EdTotalTime")->text(), "2.50");
  EXPECT_EQ(control<QPushButton>(w, "BtnTimer")->text(), "Stop Timer");
  EXPECT_TRUE(w.findChild<QTimer*>("Timer1")->isActive());
  EXPECT_EQ(control<QComboBox>(w, "CmBxStatus")->currentText(), "Pending");
  // The timer is stopped before the time dialog, whose button is disabled while it runs.
  click(w, "BtnTimer");

  // The dialog's handler is queued before the click that opens it, because the dialog is modal.
  ModalHand hand;
  hand.then([](QWidget* dialog) {
    dialog->findChild<QTimeEdit*>("BegTime")->setTime(QTime(9, 0));
    dialog->findChild<QTimeEdit*>("EndTime")->setTime(QTime(10, 20));
    dialog->findChild<QPushButton*>("Button1")->click();
  });
  click(w, "BtnTotalTime");
  // 9:00 to 10:20 is 80 minutes, 80 / 60 = 1.333, which shows and is stored as 1.33, replacing the
  // timed hours.
  EXPECT_EQ(control<QLineEdit>(w, "EdTotalTime")->text(), "1.33");
  click(w, "BtnSave");
  const QJsonObject slip = storedSlip(number);
  EXPECT_EQ(slip["SL_HOURS"].toDouble(), 1.33);
  // Begin and end times are stored as 12-hour text with seconds.
  EXPECT_EQ(slip["SL_TIMEBEG"].toString(), "9:00:00 AM");
  EXPECT_EQ(slip["SL_TIMEEND"].toString(), "10:20:00 AM");
  EXPECT_EQ(slip["SL_TIMERON"].toDouble(), 0);
  // Status 2 is what "Ready To Bill" is stored as.
  EXPECT_EQ(slip["SL_STATUS"].toDouble(), 2) << "the stopped timer made it ready to bill";
}

// Spell check goes through the invoice note, then the internal note, one correction dialog per
// unknown word, and the corrections are saved with the slip.
TEST_F(SlipWindowTest, SpellCheckGoesThroughBothNotesAndTheChangesAreSaved) {
  setRecord("Activity", "ACTIVITY", "AUDIT", {{"DEFNOTE", "Recieved the ledgers."}});  // the first activity
  const double next = nextSlip();
  auto window = open(3, 0, "ANDERSON");
  TFrmTimeSlip& w = *window;
  choose(w, "DBLupActivity", "AUDIT");
  auto* internal = control<QTextEdit>(w, "MemoInternalNotes");
  internal->setFocus();
  QTest::keyClicks(internal, "Teh toner");
  const auto change = [](const QString& word) {
    return [word](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("ChangeTo")->setText(word);
      dialog->findChild<QPushButton*>("BtnChange")->click();
    };
  };
  ModalHand hand;
  QStringList titles;
  // The first dialog is for the misspelling in the invoice note, which comes first.
  hand.then([&](QWidget* dialog) {
    titles << dialog->windowTitle();
    change("Received")(dialog);
  });
  hand.then([&](QWidget* dialog) {
    titles << dialog->windowTitle();
    change("The")(dialog);
  });
  // The completion message box is answered with its default and its text is kept.
  hand.thenBox();
  click(w, "BtnSpellCheck");
  EXPECT_EQ(titles, (QStringList{"Spell Checker", "Spell Checker"}));
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_EQ(hand.boxes[0], "Spell check complete.");
  // After the check the invoice note tab, index 0, is shown again.
  EXPECT_EQ(control<QTabWidget>(w, "PageControl1")->currentIndex(), 0) << "back on the invoice note";
  click(w, "BtnSave");
  const QJsonObject slip = storedSlip(next);
  EXPECT_EQ(slip["SL_DESCCLN"].toString(), "Received the ledgers.");
  EXPECT_TRUE(slip["SL_DESCINT"].toString().contains("The toner"));
}

// Closing a changed slip asks whether to save it: Cancel keeps the window, No discards, and Yes
// saves only if the save gets a slip number.
TEST_F(SlipWindowTest, ClosingAChangedSlipAsksAndSavesOnlyWhenTheSaveSucceeds) {
  const double next = nextSlip();
  {  // Cancel: the window and the slip stay; No: nothing stored.
    auto window = open(3, 0, "ANDERSON");
    retype(*window, "EdTotalTime", "2");
    ModalHand hand;
    hand.thenBox(QMessageBox::Cancel);
    window->close();
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_EQ(hand.boxes[0], "Do you want to save changes to this Time Slip?");
    EXPECT_TRUE(window->isVisible());
    // After Cancel the slip is still being inserted, with nothing lost.
    EXPECT_EQ(window->slips().State(), data::DataSetState::Insert);
    hand.thenBox(QMessageBox::No);
    window->close();
    ASSERT_EQ(hand.boxes.size(), 2u);
    EXPECT_FALSE(window->isVisible());
    // No stored nothing, so the counter did not move.
    EXPECT_EQ(nextSlip(), next);
  }
  // Yes while the counter is held elsewhere: the save is refused and the window stays.
  const auto wait = company::SlipCounterWait;
  // A shorter wait for the counter lets the refused save come back quickly; it is restored at the
  // end.
  company::SlipCounterWait = 300ms;
  auto window = open(3, 0, "ANDERSON");
  retype(*window, "EdTotalTime", "2");
  qn::TQnTable track("Track");
  ASSERT_TRUE(company::OpenTrackTable(host.session_, track));
  track.First();
  // Editing the Track record in another table holds the counter for as long as the edit lasts.
  track.Edit();
  ModalHand hand;
  hand.thenBox(QMessageBox::Yes);
  // The second box is the refusal that follows the Yes.
  hand.thenBox();
  window->close();
  ASSERT_EQ(hand.boxes.size(), 2u);
  EXPECT_EQ(hand.boxes[1], company::kSlipCounterBusyText);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->slips().State(), data::DataSetState::Insert);
  // With the counter released, the next Yes saves and the window closes.
  track.Cancel();
  hand.thenBox(QMessageBox::Yes);
  window->close();
  EXPECT_FALSE(window->isVisible());
  company::SlipCounterWait = wait;
  EXPECT_EQ(nextSlip(), next + 1);
  // The hours typed before the refused save are what was stored.
  EXPECT_EQ(storedSlip(next)["SL_HOURS"].toDouble(), 2);
}

// A slip whose client has left the Client table is not moved to the client the table
// stands on: the save is refused and the slip keeps its client.
TEST_F(SlipWindowTest, ASlipWhoseClientIsMissingIsNotSavedUnderAnother) {
  qn::TQnTable slips("Slip");
  ASSERT_TRUE(company::OpenSlipTable(host.session_, slips));
  // An unbilled slip is needed, so the window edits it instead of only showing it.
  ASSERT_TRUE(slips.Locate("SL_STATUS", {"2"}, 0));
  const long number = static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat());
  slips.Edit();
  slips.FieldByName("SL_CLIENT").SetAsString("GONE");
  slips.Post();
  slips.Close();
  auto window = open(1, number, "GONE");
  // A change is made so that Save has something to store.
  retype(*window, "EdTotalTime", "4");
  ModalHand hand;
  hand.thenBox();
  click(*window, "BtnSave");
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_EQ(hand.boxes[0],
            "The Client GONE of this slip does not exist.  Assign another Client to this slip before saving.");
  EXPECT_TRUE(window->isVisible());
  // The refused slip stays in Edit, still held by the window, until it is cancelled here.
  EXPECT_EQ(window->slips().State(), data::DataSetState::Edit);
  window->slips().Cancel();
  // The stored slip still has its missing client.
  EXPECT_EQ(storedSlip(number)["SL_CLIENT"].toString(), "GONE");
}

// A billed slip is shown read-only: editing buttons hidden, inputs disabled and only Close left; a
// slip number that no longer exists closes the window after a message.
TEST_F(SlipWindowTest, ABilledSlipIsOnlyShown) {
  qn::TQnTable slips("Slip");
  ASSERT_TRUE(company::OpenSlipTable(host.session_, slips));
  // Status 9 is a billed slip, shown in the window as "Billed".
  ASSERT_TRUE(slips.Locate("SL_STATUS", {"9"}, 0));
  const long number = static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat());
  const double hours = slips.FieldByName("SL_HOURS").AsFloat();
  slips.Close();
  auto window = open(2, number);
  TFrmTimeSlip& w = *window;
  // The record is only browsed, never put into Edit.
  EXPECT_EQ(w.slips().State(), data::DataSetState::Browse);
  for (const char* hidden : {"BtnSave", "BtnCancel", "BtnNew", "BtnTimer", "BtnSpellCheck"})
    EXPECT_FALSE(control(w, hidden)->isVisible()) << hidden;
  for (const char* off : {"DBLupClient", "DBLupActivity", "CmBxRates", "EdHourlyRate", "EdTotalTime", "DBDate",
                          "MemoInvoiceNotes", "MemoInternalNotes"})
    EXPECT_FALSE(control(w, off)->isEnabled()) << off;
  EXPECT_EQ(control<QLineEdit>(w, "EdTotalTime")->text(), QString::fromStdString(company::HoursText(hours)));
  EXPECT_EQ(control<QComboBox>(w, "CmBxStatus")->currentText(), "Billed");
  EXPECT_TRUE(control(w, "BtnClose")->isEnabled());
  // Close becomes the first button in the button column.
  EXPECT_EQ(w.findChild<QBoxLayout*>("ButtonLayout")->indexOf(control(w, "BtnClose")), 0) << "Close moves to the top";
  click(w, "BtnClose");
  EXPECT_FALSE(w.isVisible());

  // A slip deleted since the list showed it: nothing else is shown in its place.
  ModalHand hand;
  hand.thenBox();
  // launch rather than open, because open expects the window to have opened successfully.
  auto gone = launch(1, 999999);
  ASSERT_EQ(hand.boxes.size(), 1u);
  EXPECT_EQ(hand.boxes[0], "Slip Number 999999 no longer exists.");
  // QTRY_VERIFY keeps processing events until the window has hidden itself, since the hiding need
  // not happen at once.
  QTRY_VERIFY(!gone->isVisible());
  EXPECT_EQ(gone->slips().State(), data::DataSetState::Browse);
}

// Slip 100000 opens as itself, or is refused by its number: never slip 1 in its place.
TEST_F(SlipWindowTest, SlipNumber100000OpensAsItself) {
  {
    qn::TQnTable slips("Slip");
    ASSERT_TRUE(company::OpenSlipTable(host.session_, slips));
    ASSERT_TRUE(slips.Locate("SL_NUMBER", {"1"}, 0)) << "slip 1 lies beside it";
    // Slip 100000 is added with enough fields to be shown as an unbilled slip of a known client.
    slips.Append();
    slips.FieldByName("SL_NUMBER").SetAsFloat(100000);
    slips.FieldByName("SL_CLIENT").SetAsString("ANDERSON");
    slips.FieldByName("SL_STATUS").SetAsInteger(2);
    slips.Post();
  }
  ModalHand hand;
  hand.thenBox();
  auto w = launch(2, 100000);
  // Shown means no message box and the window's record carrying number 100000.
  const bool shown = hand.boxes.empty() && w->slips().FieldByName("SL_NUMBER").AsFloat() == 100000;
  // Lets this check tell a wrong slip apart from a refusal that names the number; when no box
  // came, the output adds the number actually shown.
  EXPECT_TRUE(shown || (hand.boxes.size() == 1 && hand.boxes[0].contains("Slip 100000 could not be found")))
      << (hand.boxes.empty() ? w->slips().FieldByName("SL_NUMBER").AsFloat() : 0);
  // Either way, the slip itself must be shown.
  EXPECT_TRUE(shown);
  w->close();
}

TEST_F(SlipWindowTest, AnEditedSlipIsHeldUntilSavedAndAHeldOneIsNotEdited) {
  // In the process that SlipHolder starts, this test only runs the holder's side and returns.
  if (timeentry_testing::SlipHolder::runChild()) return;
  qn::TQnTable other("Slip");
  ASSERT_TRUE(company::OpenSlipTable(host.session_, other));
  ASSERT_TRUE(other.Locate("SL_STATUS", {"2"}, 0));
  const long number = static_cast<long>(other.FieldByName("SL_NUMBER").AsFloat());
  {  // Mode 1 holds the slip until it is saved, and Save closes the window.
    // An existing slip opened in mode 1 is put into Edit, locked, with its number in the label.
    auto window = open(1, number);
    EXPECT_EQ(window->slips().State(), data::DataSetState::Edit);
    EXPECT_EQ(control<QLabel>(*window, "LblSlipNumber")->text(), "Slip " + QString::number(number));
    // TryEdit from another table fails while the window holds the lock.
    EXPECT_FALSE(company::TryEdit(other, false)) << "another window cannot edit it";
    EXPECT_FALSE(control(*window, "BtnNew")->isVisible());
    // "3:15" is stored as 3.25 hours.
    retype(*window, "EdTotalTime", "3:15");
    click(*window, "BtnSave");
    // In mode 1, Save closes the window.
    EXPECT_FALSE(window->isVisible());
    // Once saved, the other table can edit it, and the Cancel releases it again.
    ASSERT_TRUE(company::TryEdit(other, false)) << "the lock went with the save";
    other.Cancel();
    EXPECT_EQ(storedSlip(number)["SL_HOURS"].toDouble(), 3.25);
  }
  other.Close();

  timeentry_testing::SlipHolder holder;
  // The holder runs this same test in another process on the company folder; while it runs, the
  // first slip is expected to be locked.
  ASSERT_TRUE(holder.start("SlipWindowTest.AnEditedSlipIsHeldUntilSavedAndAHeldOneIsNotEdited",
                           host.session_.CompanyFolder.string()));
  {
    qn::TQnTable slips("Slip");
    ASSERT_TRUE(company::OpenSlipTable(host.session_, slips));
    slips.First();
    const long first = static_cast<long>(slips.FieldByName("SL_NUMBER").AsFloat());
    slips.Close();
    ModalHand hand;
    hand.thenBox();
    auto window = open(1, first);
    ASSERT_EQ(hand.boxes.size(), 1u);
    EXPECT_EQ(hand.boxes[0], "This slip is currently locked by another user or by another window on this computer.");
    // A locked slip opens read-only after the message: browsing, with no Save and the hours
    // disabled.
    EXPECT_EQ(window->slips().State(), data::DataSetState::Browse);
    EXPECT_FALSE(control(*window, "BtnSave")->isVisible());
    EXPECT_FALSE(control(*window, "EdTotalTime")->isEnabled());
  }
  // The holder process is expected to end with exit code 0.
  EXPECT_EQ(holder.release(), 0);
}

}  // namespace
}  // namespace timeentry
