// The G/L and payroll windows as a user runs them (the boxes and the report viewer recorded),
// and the "Update Ledger Balances Report" printed to PDF and read back by poppler.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <set>

#include "billing/gl_report.h"
#include "billing/gl_window.h"
#include "billing/payroll_window.h"
#include "company/billing/gl_testing.h"
#include "company/billing/gl_update.h"
#include "company/billing/payroll.h"
#include "company/billing/payroll_testing.h"
#include "company/catalogue.h"
#include "company/settings.h"
#include "report/report_file.h"
#include "report/testing/held_pages.h"
#include "report/testing/tools.h"
#include "tests/file_bytes.h"
#include "platform/os/paths.h"
#include "ui/window_host_testing.h"

namespace billing {
namespace {

namespace fs = std::filesystem;
using Boxes = std::vector<QString>;

using TestHost = ui_testing::RecordingHost;

// The boxes a window shows, by kind, and the reports it hands the viewer.
struct Recorded {
  // Texts of the boxes each hook was given, by kind, plus the page count of each report handed to
  // the viewer.
  Boxes warnings, informations, questions;
  std::vector<int> reportPages;
  bool exitAnswer = false;

  template <class Window>
  void attach(Window& window) {
    // The windows show their boxes through their `dialogs` hooks, so replacing the hooks records
    // the texts instead of opening modal boxes.
    window.dialogs.warning = [this](QWidget*, const QString& t) { warnings.push_back(t); };
    window.dialogs.information = [this](QWidget*, const QString& t) { informations.push_back(t); };
    // Only TFrmUpdateGL has the exitUnfinished and showReport hooks; if constexpr keeps attach
    // compiling for the payroll window.
    if constexpr (std::is_same_v<Window, TFrmUpdateGL>) {
      window.dialogs.exitUnfinished = [this](QWidget*, const QString& t) {
        questions.push_back(t);
        // exitAnswer is the answer to the exit question; false, the default, keeps the window
        // open.
        return exitAnswer;
      };
      window.dialogs.showReport = [this](QWidget*, const QString& file) {
        // The pages are counted while the viewer hook runs, since the window removes the report
        // file after the preview.
        reportPages.push_back(report::ReportFile(file.toStdString()).pageCount());
      };
    }
  }
};

class GlWindowTest : public company::billing::GlCompanyFixture {
 protected:
  void SetUp() override {
    GlCompanyFixture::SetUp();
    // The edition name appears in the exclusive-access message that the refusal test checks.
    session.EditionName = "Corrindel";
  }
  QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
  // The preview's report file: "Rpt", the user ID and ".rpt" in the company folder.
  std::string reportFile() const { return session.CompanyFolder / ("Rpt" + session.CurrentUserID + ".rpt"); }

  // host reads the fixture's session, which is set up before these members.
  TestHost host{session};
  Recorded seen;
};

TEST_F(GlWindowTest, StepOnePreviewsAndStepTwoWritesTheEntryAndCloses) {
  TFrmUpdateGL window(host);
  seen.attach(window);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Update Balances to G/L");
  EXPECT_EQ(button(window, "BtnCalc")->text(), "Step 1: Calculate && Preview Journal Entry");
  EXPECT_FALSE(button(window, "BtnFinalize")->isEnabled());

  // Step 1 previews two pages, removes the report file, disables itself and enables step 2.
  QTest::mouseClick(button(window, "BtnCalc"), Qt::LeftButton);
  EXPECT_EQ(seen.reportPages, std::vector<int>{2}) << "a detail page and the journal page";
  EXPECT_FALSE(fs::exists(reportFile())) << "the report file is removed after the preview";
  EXPECT_FALSE(button(window, "BtnCalc")->isEnabled()) << "step 1 runs once";
  EXPECT_TRUE(button(window, "BtnFinalize")->isEnabled());
  // statuses() reports the fixture's record status fields; step 1 changes them from the "[0]"
  // values they start with, and step 2 changes them again.
  EXPECT_EQ(statuses(), "[2]\n[2]\n[2, 1]\n");

  QTest::mouseClick(button(window, "BtnFinalize"), Qt::LeftButton);
  EXPECT_EQ(seen.informations, Boxes{QString::fromStdString("Finalization process complete.  The Journal Entry import file, " +
                                                            (session.InstalledFolder / "glentry.txt").string() + " has been created.")});
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(seen.questions.empty()) << "nothing is left to warn about";
  EXPECT_EQ(entryFile(), company::billing::kAccrualFile);
  EXPECT_EQ(statuses(), "[1]\n[1]\n[1, 1]\n");
}

TEST_F(GlWindowTest, ClosingBeforeStepTwoAsksAndLeavesTheRecordsTaken) {
  {
    TFrmUpdateGL window(host);
    seen.attach(window);
    window.show();
    QTest::mouseClick(button(window, "BtnCalc"), Qt::LeftButton);
    // Escape asks the exit question; the default No leaves the window open.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(seen.questions,
              Boxes{"Warning!  The finalization step has not been performed.  Do you want to Exit now?"});
    EXPECT_TRUE(window.isVisible()) << "only Yes closes";
    seen.exitAnswer = true;
    // With Yes set, reject closes the window, but the work copy stays while the window object
    // exists.
    window.reject();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(fs::exists(session.CompanyFolder / "Sample_ActivityWk.dbf"));
  }
  // Destroying the window removes the work copy, writes no entry file and leaves the statuses as
  // step 1 set them.
  EXPECT_FALSE(fs::exists(session.CompanyFolder / "Sample_ActivityWk.dbf")) << "the work copy goes with the window";
  EXPECT_FALSE(fs::exists(session.InstalledFolder / "glentry.txt"));
  EXPECT_EQ(statuses(), "[2]\n[2]\n[2, 1]\n");
}

TEST_F(GlWindowTest, AnotherWindowHoldingAReceivablesTableRefusesStepOne) {
  // Opening TblFund in the test holds the table as another window would, so step 1 cannot open the
  // files alone.
  qn::TQnTable fund("TblFund");  // as the client window holds it
  ASSERT_TRUE(company::OpenFundTable(session, fund));
  TFrmUpdateGL window(host);
  seen.attach(window);
  window.show();
  QTest::mouseClick(button(window, "BtnCalc"), Qt::LeftButton);
  EXPECT_EQ(seen.informations,
            Boxes{"Unable to gain exclusive access to the necessary files.  Please close all Corrindel Time Billing "
                  "screens currently open and make sure all users are currently logged out of Corrindel Time Billing "
                  "before performing this option."});
  EXPECT_TRUE(seen.reportPages.empty());
  // After the refusal neither step is enabled in this window.
  EXPECT_FALSE(button(window, "BtnCalc")->isEnabled()) << "tried again only in a new window";
  EXPECT_FALSE(button(window, "BtnFinalize")->isEnabled());
  // The refusal leaves the statuses at their starting values.
  EXPECT_EQ(statuses(), "[0]\n[0]\n[0, 1]\n");
}

// A table another window holds whose index is missing: the refusal comes at once (the open
// does not wait for the index to be re-created, which the holder never lets happen) and
// leaves the table's file as it was.
TEST_F(GlWindowTest, AHeldTableWithoutItsIndexIsRefusedUntouched) {
  qn::TQnTable fund("TblFund");
  ASSERT_TRUE(company::OpenFundTable(session, fund));
  const std::string base = session.CompanyFolder / (session.CompanyPrefix + "_Fund");
  // The holder's index file is removed while the table stays open.
  ASSERT_TRUE(fs::remove(os::findExisting(base + ".mdx")));
  const std::string before = testing_support::ReadWholeFile(base + ".dbf");
  TFrmUpdateGL window(host);
  seen.attach(window);
  window.show();
  QTest::mouseClick(button(window, "BtnCalc"), Qt::LeftButton);
  ASSERT_EQ(seen.informations.size(), 1u);
  EXPECT_TRUE(seen.informations[0].startsWith("Unable to gain exclusive access"));
  // The .dbf header still names its index, so the refused open did not rewrite the file.
  EXPECT_EQ(testing_support::ReadWholeFile(base + ".dbf"), before) << "the header still names its index";
  EXPECT_EQ(statuses(), "[0]\n[0]\n[0, 1]\n");
}

// The journal report on paper: headings, the tab positions of its columns and its totals.
TEST_F(GlWindowTest, TheJournalReportPrintsItsColumnsAtTheirTabs) {
  // The PDF is read back with pdftotext, so the test is skipped where it is missing.
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  company::billing::GlUpdate update(session);
  // The steps the window takes before calculating: read the setup, open the files alone (Held),
  // make the work copy.
  ASSERT_TRUE(update.ReadSetup() && update.OpenAlone() == company::billing::GlAccess::Held && update.MakeWorkCopy());
  report::TReportPdf pdf;
  pdf.FileName = QString::fromStdString(dir.file("journal.pdf"));
  // The report pulls its detail by calling Calculate with the sink it gives the callback.
  SetUpGlReport(pdf, session, [&update](const company::billing::GlDetailSink& detail) { return update.Calculate(detail); });
  ASSERT_TRUE(pdf.Execute());

  const auto pages = report::testing::PdfWords(dir.file("journal.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_LT(pages[0].width, pages[0].height) << "portrait";
  const auto find = [&](std::size_t page, const std::string& text) {
    std::vector<report::testing::PdfWord> found;
    for (const auto& w : pages[page].words)
      if (w.text == text) found.push_back(w);
    return found;
  };
  const auto line = [&](std::size_t page) {
    std::string all;
    for (const auto& w : pages[page].words) all += w.text + " ";
    return all;
  };
  for (std::size_t p = 0; p < 2; ++p) {
    EXPECT_NE(line(p).find("Sample Company Update Ledger Balances Report"), std::string::npos) << line(p);
    EXPECT_NE(line(p).find("Page " + std::to_string(p + 1)), std::string::npos);
    EXPECT_NE(line(p).find("User: 000"), std::string::npos);
  }
  // Detail: headings in tab set 1 and 2, postings with their signed amounts and accounts.
  for (const char* word : {"Transaction", "Description", "Number", "Date", "Client", "Amount", "G/L", "Account",
                           "Invoice", "1001", "Payment", "1234", "Fund", "Deposit", "Retainer", "($7.00)", "($100.00)"})
    EXPECT_FALSE(find(0, word).empty()) << word;
  const auto transaction = find(0, "Transaction");  // over the first two columns
  ASSERT_EQ(transaction.size(), 2u);
  // Each expected x is a tab's left edge plus 0.02 for left-aligned text, or its left edge plus
  // its width minus 0.02 for right-aligned text, with 0.03 of tolerance.
  EXPECT_NEAR(std::min(transaction[0].xMin, transaction[1].xMin), 0.45 + 0.02, 0.03);
  EXPECT_NEAR(std::max(transaction[0].xMin, transaction[1].xMin), 1.35 + 0.02, 0.03);
  ASSERT_EQ(find(0, "Number").size(), 1u);
  EXPECT_NEAR(find(0, "Number")[0].xMin, 1.35 + 0.02, 0.03);
  // The Amount tab starts at 5.65 and is 1.0 wide, so right-aligned amounts end near 5.65 + 1.0 -
  // 0.02 = 6.63.
  EXPECT_NEAR(find(0, "Amount")[0].xMax, 5.65 + 1.0 - 0.02, 0.03) << "amounts end at their tab's right edge";
  for (const auto& w : find(0, "($100.00)")) EXPECT_NEAR(w.xMax, 5.65 + 1.0 - 0.02, 0.03);
  ASSERT_FALSE(find(0, "4000").empty());
  for (const auto& w : find(0, "4000")) EXPECT_NEAR(w.xMin, 6.75 + 0.02, 0.03);
  // Journal: one line per account, Debit and Credit right-aligned, the sums under them.
  for (const char* word : {"Journal", "Entry:", "G/L", "Account", "Debit", "Credit", "Cash", "Prepaid", "Escrow", "CONSULT"})
    EXPECT_FALSE(find(1, word).empty()) << word;
  EXPECT_NEAR(find(1, "Debit").at(0).xMax, 4.15 + 1.4 - 0.02, 0.03);
  EXPECT_NEAR(find(1, "Credit").at(0).xMax, 5.65 + 1.4 - 0.02, 0.03);
  const auto totals = find(1, "$307.00");
  // $307.00 appears three times: the cash debit line and the debit and credit sums.
  ASSERT_EQ(totals.size(), 3u) << line(1) << " (the cash debit and the two sums)";
  EXPECT_NEAR(totals[0].xMax, 4.15 + 1.4 - 0.02, 0.03);
  EXPECT_NEAR(totals[1].xMax, 4.15 + 1.4 - 0.02, 0.03);
  EXPECT_NEAR(totals[2].xMax, 5.65 + 1.4 - 0.02, 0.03);
  EXPECT_NEAR(totals[1].yMin, totals[2].yMin, 0.01) << "the sums share the last line";
  // The sums come after the cash line, on the same line as each other.
  EXPECT_GT(totals[1].yMin, totals[0].yMin);
  EXPECT_NEAR(find(1, "$200.00").at(0).xMax, 5.65 + 1.4 - 0.02, 0.03) << "prepaid escrow is a credit";
}

// A long journal is written to the report file page by page as the window runs it: each
// transaction is printed as it is computed, the run holds the page being drawn, and the file
// holds what a run keeping every page draws.
TEST_F(GlWindowTest, TheJournalReportHoldsOnlyThePageBeingDrawn) {
  namespace cb = company::billing;
  // computed counts the transactions produced so far; computedByPageTwo keeps that count from when
  // page two's header is drawn.
  int computed = 0, computedByPageTwo = 0;
  report::TReportFiler filer;
  filer.FileName = QString::fromStdString(dir.file("journal.rpt"));
  SetUpGlReport(filer, session, [&](const cb::GlDetailSink& detail) {
    cb::GlJournal journal;
    computed = 0;
    // 300 invoices, each with two postings of n × 10,000 units that balance each other.
    for (int n = 1; n <= 300; ++n) {
      const data::Currency amount = data::Currency::FromUnits(n * 10'000);
      ++computed;
      detail({"Invoice", std::to_string(1000 + n), data::EncodeDate(2025, 3, 1 + n % 28), "CLIENT" + std::to_string(n % 7),
              {{"Accounts Receivable", amount, "1200"}, {"CONSULT", -amount, "4000"}}});
    }
    // The totals are the sum of n × 10,000 for n = 1 to 300: 10,000 × 45,150 = 451,500,000 units.
    journal.lines = {{"1200", "Accounts Receivable", data::Currency::FromUnits(451'500'000), {}},
                     {"4000", "CONSULT", {}, data::Currency::FromUnits(451'500'000)}};
    journal.debits = journal.credits = data::Currency::FromUnits(451'500'000);
    return journal;
  });
  // A first run that keeps every page gives the reference document.
  const report::Document whole = report::testing::RecordPages(filer);
  ASSERT_GT(whole.pages.size(), 10u);
  std::size_t mostHeld = 0;
  // mostHeld receives the largest number of pages the run holds at once.
  report::testing::WatchHeldPages(filer, mostHeld);
  // The filer's own header handler is captured by copy and still called, so the pages are
  // unchanged and only the count is noted.
  filer.OnPrintHeader = [&, header = filer.OnPrintHeader](report::TCanvas& c) {
    header(c);
    if (c.CurrentPage() == 2) computedByPageTwo = computed;
  };
  ASSERT_TRUE(filer.Execute());
  EXPECT_EQ(mostHeld, 1u);
  // Fewer than 30 of the 300 transactions computed when page two starts shows that each is printed
  // as it is computed.
  EXPECT_LT(computedByPageTwo, 30) << "the first page is drawn before the rest is computed";
  EXPECT_EQ(report::ReportFile(dir.file("journal.rpt")).readAll(), whole);
}

class PayrollWindowTest : public company::billing::PayrollCompanyFixture {
 protected:
  template <class T>
  T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(name);
  }
  void setDates(TFrmPayroll& window, const QString& from, const QString& to) {
    child<QLineEdit>(window, "DateSelect1")->setText(from);
    child<QLineEdit>(window, "DateSelect2")->setText(to);
  }
  // Dates for the fixture's year, as the date fields display them.
  QString date(int m, int d) const { return QString::fromStdString(data::DateToStr(data::EncodeDate(year, m, d))); }

  TestHost host{session};
  Recorded seen;
};

TEST_F(PayrollWindowTest, OpensOnTheWholeRangeOfThisMonthWithTheUsersWords) {
  // The user's word for a timekeeper replaces it in the radio button text and the group title.
  session.Terms.TermTimekeeper = "Lawyer";
  TFrmPayroll window(host);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Update Time Data to Payroll");
  EXPECT_EQ(child<QComboBox>(window, "StaffEdit1")->currentText(), "ADAMS");
  EXPECT_EQ(child<QComboBox>(window, "StaffEdit2")->currentText(), "DIAZ");
  // The date fields open on the first and last days of the current month.
  const auto [first, last] = company::billing::MonthOf(company::CurrentDate());
  EXPECT_EQ(child<QLineEdit>(window, "DateSelect1")->text().toStdString(), data::DateToStr(first));
  EXPECT_EQ(child<QLineEdit>(window, "DateSelect2")->text().toStdString(), data::DateToStr(last));
  EXPECT_TRUE(child<QRadioButton>(window, "RdSummarized")->isChecked());
  EXPECT_EQ(child<QRadioButton>(window, "RdDetailed")->text(), "Update Time Detailed Per Lawyer");
  EXPECT_EQ(window.findChild<QWidget*>("GrpStaff")->property("title").toString(), "Lawyer Range:");
}

// The form of the export is the user's: the next window opens on the one chosen last.
TEST_F(PayrollWindowTest, TheChosenFormIsRememberedInTheUsersSettings) {
  // A settings file name is given so that the chosen form has somewhere to be stored.
  session.SettingsIniName = "Corrindel.ini";
  for (const char* chosen : {"RdDetailed", "RdSummarized", "RdDetailed"}) {
    {
      TFrmPayroll window(host);
      window.show();
      child<QRadioButton>(window, chosen)->setChecked(true);
      // The choice is kept even though the window is closed with Cancel; a new window opens on it.
      QTest::mouseClick(child<QPushButton>(window, "BtnCancel"), Qt::LeftButton);
    }
    TFrmPayroll again(host);
    EXPECT_TRUE(child<QRadioButton>(again, chosen)->isChecked()) << chosen;
  }
  // The last choice was RdDetailed, so the settings key reads true.
  EXPECT_TRUE(company::Read(company::SettingsFile(session), company::ini_keys::PayrollDetailed));
}

TEST_F(PayrollWindowTest, OkWritesTheFileTellsWhereAndCloses) {
  TFrmPayroll window(host);
  seen.attach(window);
  window.show();
  setDates(window, date(3, 1), date(3, 31));
  child<QRadioButton>(window, "RdDetailed")->setChecked(true);
  QTest::mouseClick(child<QPushButton>(window, "BtnOk"), Qt::LeftButton);
  EXPECT_EQ(seen.informations,
            Boxes{QString::fromStdString("The Payroll data has been exported to " + (session.InstalledFolder / "TimeCloc.txt").string() + ".")});
  // The export is tab-separated with CRLF line ends, and its file mode is 0600.
  EXPECT_EQ(fileBytes(), "111-11-1111\tD100\t6\t\r\n111-11-1111\tD200\t4\t\r\n222-22-2222\tD100\t\t7.5\r\n222-22-2222\t\t\t1\r\n");
  EXPECT_EQ(fileMode(), 0600u);
  EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(PayrollWindowTest, NothingToWriteAWrongDateAndAFailedWrite) {
  {
    TFrmPayroll window(host);
    seen.attach(window);
    window.show();
    // A staff range of CHEN to chen with empty dates finds nothing to export: a box, the window
    // closes, and no file is written.
    child<QComboBox>(window, "StaffEdit1")->setCurrentText("CHEN");
    child<QComboBox>(window, "StaffEdit2")->setCurrentText("chen");
    setDates(window, "", "");
    QTest::mouseClick(child<QPushButton>(window, "BtnOk"), Qt::LeftButton);
    EXPECT_EQ(seen.informations, Boxes{"There was no payroll information to update for the selected criteria.  "
                                       "Timekeepers without a Social Security Number are left out of the payroll update."});
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(fs::exists(session.InstalledFolder / "TimeCloc.txt"));
  }
  TFrmPayroll window(host);
  seen.attach(window);
  window.show();
  // An invalid date gives a warning and keeps the window open.
  setDates(window, "13/45/99", "");
  QTest::mouseClick(child<QPushButton>(window, "BtnOk"), Qt::LeftButton);
  EXPECT_EQ(seen.warnings, Boxes{"'13/45/99' is not a valid date."});
  EXPECT_TRUE(window.isVisible());

  // A directory at the export path makes the write fail; the warning names the file and the window
  // stays open.
  fs::create_directories(session.InstalledFolder / "TimeCloc.txt/in-the-way");
  setDates(window, date(3, 1), date(3, 31));
  QTest::mouseClick(child<QPushButton>(window, "BtnOk"), Qt::LeftButton);
  ASSERT_EQ(seen.warnings.size(), 2u);
  EXPECT_TRUE(seen.warnings[1].contains("TimeCloc.txt")) << seen.warnings[1].toStdString();
  EXPECT_TRUE(window.isVisible()) << "the window stays open after a failed write";
}

}  // namespace
}  // namespace billing
