// A month end on the sample company as a bookkeeper does it, window after window: a slip
// entered, the client invoiced and finalized, a check received, statements, a form letter to
// RTF, the queued labels to PDF, the payroll export, both steps of the G/L update and three
// reports, each result read back from disk.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "billing/apply_payments_window.h"
#include "billing/form_files_panel.h"
#include "billing/gl_window.h"
#include "billing/invoices_window.h"
#include "billing/letters_window.h"
#include "billing/payroll_window.h"
#include "billing/statements_window.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/sample_company_testing.h"
#include "report/forms/shipped_forms.h"
#include "report/report_system.h"
#include "report/testing/tools.h"
#include "reports/print_labels_window.h"
#include "reports/report_options_dialog.h"
#include "tests/file_bytes.h"
#include "tests/modal_hand.h"
#include "ui/db_lookup_combo.h"
#include "timeentry/slip_window.h"
#include "ui/window_host_testing.h"

namespace billing {
namespace {

namespace fs = std::filesystem;
using report::testing::Quote;

// Each test starts with the sample company plus one seeded client, ZZMONTH, that no shipped data
// touches. Every amount checked below follows from that client's single slip and check.
class MonthEndTest : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    // The printed results are read back through pdftotext, so without it the test is skipped
    // before any company is built.
    if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    SampleCompanyFixture::SetUp();
    session.SettingsIniName = "Corrindel.ini";
    fs::create_directories(dir.path() / "config" / "Corrindel");
    report::forms::WriteShippedForms(session.InstalledFolder);
    // A client of our own, so that every amount of the month is known.
    qn::TQnTable clients("TblClientSeed");
    ASSERT_TRUE(company::OpenClientTable(session, clients));
    // The new record is written only at Post, after every field has been set.
    clients.Append();
    for (const auto& [field, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NUMBER", "ZZMONTH"}, {"NAME", "Zenith Month End Co"}, {"SADD", "12 Ledger Lane"},
             {"SCITY", "Dayton"}, {"SSTATE", "OH"}, {"SZIP", "45402"}, {"ACTIVE", "Y"}})
      clients.FieldByName(field).SetAsString(value);
    clients.FieldByName("CYCLE").SetAsInteger(1);
    clients.FieldByName("B_RATESRC").SetAsInteger(2);  // the timekeepers' rates
    clients.Post();
  }
  // A missing child is reported by its name as a non-fatal failure, and whatever findChild
  // returned is passed on.
  template <class T = QWidget>
  static T* child(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static void click(QWidget& window, const char* button) {
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
  }
  // Both ends of a client range are set to ZZMONTH, so each run touches only the seeded client.
  static void range(QWidget& window, const char* first, const char* second) {
    child<QComboBox>(window, first)->setEditText("ZZMONTH");
    child<QComboBox>(window, second)->setEditText("ZZMONTH");
  }
  // Text of a PDF as poppler reads it.
  std::string pdfText(const std::string& pdf) {
    int exit = 0;
    // -layout keeps columns on their lines, and the trailing - sends the text to standard output,
    // which Run returns along with the exit status.
    const std::string text = report::testing::Run("pdftotext -layout " + Quote(pdf) + " -", exit);
    EXPECT_EQ(exit, 0) << pdf;
    return text;
  }
  // The returned printer answer points the printer at the given PDF path and accepts, so nothing
  // is sent to a real printer.
  std::function<bool(QWidget*, QPrinter&)> printTo(const std::string& pdf) {
    return [pdf](QWidget*, QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
      return true;
    };
  }
  // Messages are kept in the order shown, for the check at the end of the test.
  void record(ui::MessageDialog& dialog) {
    dialog = [this](QWidget*, const QString& text) { told.push_back(text.toStdString()); };
  }

  ui_testing::RecordingHost host{session};
  std::vector<std::string> told;
};

TEST_F(MonthEndTest, TheMonthIsClosedThroughTheWindows) {
  // A slip: Laura Bennett audits the client for two and a half hours, ready to bill (the
  // activity's status).
  {
    session.TimeSlipMode = 3;
    session.TimeSlipClient = "ZZMONTH";
    timeentry::TFrmTimeSlip slip(host);
    // The slip is a stack object, so closing it must not delete it.
    slip.setAttribute(Qt::WA_DeleteOnClose, false);
    slip.show();
    for (const auto& [lookup, key] : {std::pair{"DBLupActivity", "AUDIT"}, std::pair{"DBLupTimekeeper", "101"}}) {
      auto* box = child<QComboBox>(slip, lookup);
      const int row = box->findText(key);
      ASSERT_GE(row, 0) << key;
      box->setCurrentIndex(row);
      // setCurrentIndex does not emit activated, which Qt sends only for a user's pick, so it is
      // emitted here to make the slip react as it would to one.
      emit box->activated(row);
    }
    auto* hours = child<QLineEdit>(slip, "EdTotalTime");
    hours->setFocus();
    // Ctrl+A selects the whole field so the typed hours replace it, and Tab then moves focus away
    // as a user would before saving.
    QTest::keyClick(hours, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(hours, "2.5");
    QTest::keyClick(hours, Qt::Key_Tab);
    click(slip, "BtnSave");
    slip.close();
  }
  // 2.5 hours at the timekeeper's rate of 160.0 gives 400.0, and the slip is saved with status 2.
  EXPECT_EQ(dbfread("[(s['SL_ACT'], s['SL_EMPLOY'], s['SL_HOURS'], s['SL_RATE'], s['SL_TOTAL'], s['SL_STATUS']) "
                    "for s in t('Slip') if s['SL_CLIENT'] == 'ZZMONTH']"),
            "('AUDIT', '101', 2.5, 160.0, 400.0, 2)\n");

  // Its invoice, printed through a shipped form and finalized.
  const std::string invoicePdf = dir.file("invoices.pdf");
  {
    TFrmInvoices invoices(host);
    record(invoices.dialogs.warning);
    record(invoices.dialogs.information);
    invoices.dialogs.progress = [](QWidget*, int) { return FormGoOn(); };
    invoices.dialogs.printer = printTo(invoicePdf);
    invoices.dialogs.finalize = [](QWidget*) { return true; };
    invoices.show();
    range(invoices, "ClientEdit1", "ClientEdit2");
    invoices.Forms().listForms("Service Invoice on Blank Paper");
    click(invoices, "BtnPrint");
  }
  const std::string invoice = dbfread("[(i['INV_NUMBER'], i['INV_OTOTAL'], i['INV_UTOTAL']) for i in t('Invoice') "
                                      "if i['INV_CLIENT'] == 'ZZMONTH']");
  // The invoice number is read from the printed tuple. For "(1234, 400.0, 400.0)\n" the first
  // comma is at 5, so substr(1, 4) gives "1234".
  ASSERT_EQ(invoice.rfind("(", 0), 0u) << invoice;
  const std::string number = invoice.substr(1, invoice.find(',') - 1);
  EXPECT_EQ(invoice, "(" + number + ", 400.0, 400.0)\n");
  // After finalizing, the slip has status 9 and carries the invoice's number.
  EXPECT_EQ(dbfread("[(s['SL_STATUS'], s['SL_INVOICE']) for s in t('Slip') if s['SL_CLIENT'] == 'ZZMONTH']"),
            "(9, " + number + ")\n");
  const std::string printedInvoice = pdfText(invoicePdf);
  for (const std::string& word : {std::string("Zenith Month End Co"), number, std::string("$400.00")})
    EXPECT_NE(printedInvoice.find(word), std::string::npos) << word << "\n" << printedInvoice;

  // A check of $150.00 applied to it.
  {
    // The payment window opens on this client.
    session.PaymentClientID = "ZZMONTH";
    TFrmApplyPmts payments(host);
    payments.show();
    payments.activateWindow();
    // The test fails at once if the payment window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&payments));
    // With auto-apply on, the check is set against the open invoice.
    child<QCheckBox>(payments, "CkBxAutoApply")->setChecked(true);
    QTest::keyClicks(child<QLineEdit>(payments, "EdRef"), "5150");
    auto* amount = child<QLineEdit>(payments, "EdAmtChk");
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, "150");
    QTest::keyClick(amount, Qt::Key_Tab);
    // The hand is armed before the click so the modal box raised while saving is caught, and its
    // text kept in hand.boxes.
    testing_support::ModalHand hand;
    hand.thenBox();
    click(payments, "BtnOk");
    EXPECT_EQ(hand.boxes, std::vector<QString>{"The payment of $150.00 from ZZMONTH has been saved."});
  }
  // 400.00 billed less the 150.00 check leaves 250.00 unpaid on the invoice.
  EXPECT_EQ(dbfread("[(i['INV_NUMBER'], i['INV_UTOTAL']) for i in t('Invoice') if i['INV_CLIENT'] == 'ZZMONTH'] + "
                    "[(p['PMT_CHECK'], p['PMT_AMOUNT']) for p in t('PaymentH') if p['PMT_CLIENT'] == 'ZZMONTH']"),
            "(" + number + ", 250.0)\n('5150', 150.0)\n");

  // The client's statement, its label queued.
  const std::string statementPdf = dir.file("statements.pdf");
  {
    TFrmStatements statements(host);
    record(statements.dialogs.warning);
    record(statements.dialogs.information);
    statements.dialogs.progress = [](QWidget*, int) { return FormGoOn(); };
    statements.dialogs.printer = printTo(statementPdf);
    statements.show();
    range(statements, "ClientEdit1", "ClientEdit2");
    // This queues the client's label, which the labels window prints further down.
    child<QCheckBox>(statements, "CkBxAddLabel")->setChecked(true);
    click(statements, "BtnPrint");
  }
  const std::string statement = pdfText(statementPdf);
  // The statement must show the 250.00 still owed.
  for (const char* word : {"Zenith Month End Co", "12 Ledger Lane", "$250.00"})
    EXPECT_NE(statement.find(word), std::string::npos) << word << "\n" << statement;

  // A form letter to RTF.
  const std::string rtf = dir.file("letters.rtf");
  {
    TFrmPrintForms letters(host);
    record(letters.dialogs.warning);
    record(letters.dialogs.information);
    letters.dialogs.progress = [](QWidget*, int) { return FormGoOn(); };
    // The save dialog answers with the RTF path in the test folder, and the question that follows
    // is answered no.
    letters.dialogs.saveFile = [&](QWidget*, const QString&) { return QString::fromStdString(rtf); };
    letters.dialogs.askYesNo = [](QWidget*, const QString&) { return false; };
    letters.show();
    range(letters, "ClientEdit1", "ClientEdit2");
    click(letters, "BtnToFile");
  }
  const std::string letter = testing_support::ReadWholeFile(rtf);
  // The file must open with an RTF header.
  EXPECT_EQ(letter.rfind("{\\rtf", 0), 0u);
  for (const char* word : {"Zenith Month End Co", "12 Ledger Lane"})
    EXPECT_NE(letter.find(word), std::string::npos) << word;

  // The queued labels to PDF: the statement's among them.
  const std::string labelPdf = dir.file("labels.pdf");
  {
    reports::TFrmPrintLabels labels(host);
    record(labels.dialogs.warning);
    record(labels.dialogs.information);
    // prepareRun reaches the report system before it runs. The destination dialog keeps the preset
    // choice, the print dialog is accepted, and the printer is aimed at the labels PDF.
    labels.dialogs.prepareRun = [&](report::TReportSystem& system) {
      system.dialogs.destination = [](QWidget*, const report::TReportSystem::Choice& preset, const QString&) {
        return std::optional(preset);
      };
      system.dialogs.printer = [](QWidget*, QPrinter&) { return true; };
      system.OnSetUpPrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(labelPdf));
      };
    };
    labels.show();
    click(labels, "BtnPrint");
  }
  const std::string label = pdfText(labelPdf);
  // The statement's label must appear along with a label that was already queued for another
  // sample client.
  for (const char* word : {"Zenith Month End Co", "12 Ledger Lane", "Dayton, OH 45402", "Anderson Hardware Supply"})
    EXPECT_NE(label.find(word), std::string::npos) << word << "\n" << label;

  // The payroll export of the slip's day: its timekeeper's SSN and hours.
  {
    TFrmPayroll payroll(host);
    record(payroll.dialogs.warning);
    record(payroll.dialogs.information);
    payroll.show();
    // Both ends are set to today, the day the slip was entered.
    const QString today = QString::fromStdString(data::DateToStr(company::CurrentDate()));
    child<QLineEdit>(payroll, "DateSelect1")->setText(today);
    child<QLineEdit>(payroll, "DateSelect2")->setText(today);
    click(payroll, "BtnOk");
  }
  // Only the slip's timekeeper appears: a tab-separated line holding an identifier, two empty
  // fields and 2.5 hours, ended by CRLF.
  EXPECT_EQ(testing_support::ReadWholeFile(session.InstalledFolder / "TimeCloc.txt"), "987-65-4320\t\t\t2.5\r\n");

  // Both steps of the G/L update, every other window closed.
  {
    TFrmUpdateGL gl(host);
    record(gl.dialogs.warning);
    record(gl.dialogs.information);
    int previewed = 0;
    // showReport is counted, so Calc must preview exactly once before Finalize writes the entry
    // file.
    gl.dialogs.showReport = [&](QWidget*, const QString&) { ++previewed; };
    gl.show();
    click(gl, "BtnCalc");
    EXPECT_EQ(previewed, 1);
    click(gl, "BtnFinalize");
  }
  const std::string entry = testing_support::ReadWholeFile(session.InstalledFolder / "glentry.txt");
  // The journal entry must carry both the invoice's 400.00 and the check's 150.00.
  for (const char* amount : {"400.00", "150.00"})
    EXPECT_NE(entry.find(amount), std::string::npos) << amount << "\n" << entry;

  // Three reports of the client: its slips, its payment and what it still owes.
  struct Report {
    const char* name;
    std::vector<std::string> words;
  };
  // Each report is named as the options dialog looks it up, with the words its PDF must contain.
  const Report reportsRun[] = {
      {"Slip Listing by Client", {"ZZMONTH", "AUDIT", "Billed", "2.50", "$160.00", "$400.00"}},
      {"Payment Report", {"Zenith Month End Co", "5150", "$150.00"}},
      {"Aged Receivables Report - Summary", {"ZZMONTH", "$250.00"}},
  };
  for (const Report& r : reportsRun) {
    SCOPED_TRACE(r.name);
    const std::string pdf = dir.file(std::string(r.name) + ".pdf");
    reports::TFrmRptOptions options(session, r.name);
    // opened() must be true before the report is run.
    ASSERT_TRUE(options.opened());
    options.ClientEdit1->setKey("ZZMONTH");
    options.ClientEdit2->setKey("ZZMONTH");
    options.dialogs.printer = printTo(pdf);
    // Report errors also go to told, so any error fails the final check.
    options.dialogs.error = [this](QWidget*, const QString& text) { told.push_back(text.toStdString()); };
    // With the Print output, the run goes through dialogs.printer and so into this report's PDF.
    options.BtnPrintClick(reports::TFrmRptOptions::Output::Print);
    const std::string text = pdfText(pdf);
    for (const std::string& word : r.words) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  }
  // What the windows told on the way, and nothing else: no warning, no refusal.
  const std::string installed = session.InstalledFolder.string() + "/";
  // Only these three informations may appear, in this order. The payment box went to the hand, and
  // statements, letters and labels must tell nothing.
  EXPECT_EQ(told, (std::vector<std::string>{
                      "Invoice " + number + " was finalized.",
                      "The Payroll data has been exported to " + installed + "TimeCloc.txt.",
                      "Finalization process complete.  The Journal Entry import file, " + installed +
                          "glentry.txt has been created."}));
}

}  // namespace
}  // namespace billing
