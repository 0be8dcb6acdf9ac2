// Generate Auto Billings as a user runs it, the slot dialog of the client window, and the
// proforma listing printed to PDF and read back by poppler.
#include "timeentry/generate_auto_billings_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <set>

#include "company/auto_billing.h"
#include "company/auto_billing_testing.h"
#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "report/report_file.h"
#include "report/testing/tools.h"
#include "timeentry/auto_billing_dialog.h"
#include "timeentry/proforma_listing.h"
#include "ui/window_host_testing.h"

namespace timeentry {
namespace {

// Clears every slot of every client, then sets four slots on three clients, which gives each test
// a known set of auto billings.
class AutoBillingWindowsTest : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    ASSERT_TRUE(company::OpenClientTable(session, clients));
    clients.SetIndexName("NUMBER");
    company::ClearEverySlot(clients);
    company::SetSlot(clients, "ANDERSON", 1, "CONSULT", 1, 1.5, 150, 225);
    // The number after the activity is 5 here, and later in this file it is the only slot that a
    // beginning cycle of 5 still selects.
    company::SetSlot(clients, "ANDERSON", 3, "TAXPREP", 5, 2, 125, 250);
    company::SetSlot(clients, "BRIGHTSIDE", 2, "TRAVEL", 4, 1, 80, 80);
    company::SetSlot(clients, "CAFEJOSE", 1, "BOOKKEEP", 2, 4, 65, 260);
  }

  qn::TQnTable clients{"Clients"};
  ui_testing::RecordingHost host{session};
};

TEST_F(AutoBillingWindowsTest, TheProformaListingPrintsColumnsTotalsAndPageNOfN) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  company::AutoBillingRun run(session);
  ASSERT_TRUE(run.OpenTables());
  // ANDERSON to CAFEJOSE over cycles 1 to 10 takes in all four slots set up above.
  std::vector<company::AutoBillingEntry> entries = run.Entries({"ANDERSON", "CAFEJOSE", 1, 10});
  ASSERT_EQ(entries.size(), 4u);
  // Enough lines for a second page.
  for (int i = 0; i < 60; ++i) entries.push_back(entries[static_cast<std::size_t>(i % 4)]);
  report::TReportPdf pdf;
  pdf.FileName = QString::fromStdString(dir.file("proforma.pdf"));
  SetUpProformaListing(pdf, session, entries);
  ASSERT_TRUE(pdf.Execute());

  const auto pages = report::testing::PdfWords(dir.file("proforma.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  // No page setup is given here, so landscape comes from SetUpProformaListing itself.
  EXPECT_GT(pages[0].width, pages[0].height) << "landscape";
  // pdftotext gives the words column by column: each page is checked for its words.
  const auto words = [&](std::size_t p) {
    std::set<std::string> found;
    for (const auto& w : pages[p].words) found.insert(w.text);
    return found;
  };
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::set<std::string> found = words(p);
    for (const char* word : {"Proforma", "Auto", "Entry", "Report", "Sample", "Company", "Client", "Activity", "Project",
                             "Rate", "Hours", "Amount", "Timekeeper", "Cycle", "User:", "000", "CONSULT", "JB"})
      EXPECT_TRUE(found.count(word)) << word << " on page " << p + 1;
    std::string all;
    for (const auto& w : pages[p].words) all += w.text + " ";
    // The page footer must read "Page n of 2" on each of the two pages.
    EXPECT_NE(all.find("Page " + std::to_string(p + 1) + " of 2"), std::string::npos) << all;
  }
  // 16 times each slot: hours 16 x (1.5 + 2 + 1 + 4), amounts 16 x (225 + 250 + 80 + 260).
  EXPECT_TRUE(words(1).count("(64") && words(1).count("136.00") && words(1).count("$13,040.00"));
  EXPECT_FALSE(words(0).count("136.00")) << "the totals close the listing";

  // The rate, hours and amount columns end at their tabs' right edges.
  std::vector<double> amountEnds;
  for (const auto& w : pages[0].words)
    if (w.text.find("225.00") != std::string::npos) amountEnds.push_back(w.xMax);
  ASSERT_FALSE(amountEnds.empty());
  // Every "225.00" on the first page must end within 0.02 of the same right edge, so the column is
  // right-aligned.
  for (double end : amountEnds) EXPECT_NEAR(end, 7.55 + 1.0 - 0.02, 0.02);
}

TEST_F(AutoBillingWindowsTest, GenerateAndListFromTheDialog) {
  TFrmGenerateTS dialog(host);
  std::vector<QString> warned, informed, reports;
  dialog.dialogs.warning = [&](QWidget*, const QString& t) { warned.push_back(t); };
  dialog.dialogs.information = [&](QWidget*, const QString& t) { informed.push_back(t); };
  dialog.dialogs.showReport = [&](QWidget*, const QString& f) {
    EXPECT_TRUE(std::filesystem::exists(f.toStdString()));
    reports.push_back(f);
  };
  dialog.show();
  auto* begin = dialog.findChild<QComboBox*>("LupBeg");
  auto* end = dialog.findChild<QComboBox*>("LupEnd");
  // The defaults are the first and the last client id and a last cycle of 10.
  EXPECT_EQ(begin->currentText(), "ANDERSON");
  EXPECT_EQ(end->currentText(), "YORKTOWN");
  EXPECT_EQ(dialog.findChild<QComboBox*>("EndCycle")->currentText(), "10");

  // An end before the beginning is refused with a warning, and nothing is generated.
  begin->setCurrentText("CARVER");
  end->setCurrentText("BRIGHTSIDE");
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_EQ(warned, std::vector<QString>{"Ending Range must be greater than Beginning."});

  begin->setCurrentText("ANDERSON");
  end->setCurrentText("CAFEJOSE");
  // The callback sees the preview file while it is shown, and the check below sees it gone
  // afterwards.
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnPrintListing"), Qt::LeftButton);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(reports[0].toStdString())) << "the preview file is removed";

  // A beginning cycle of 5 leaves one slot in range, so generation succeeds and Cancel turns into
  // Close.
  dialog.findChild<QComboBox*>("BegCycle")->setCurrentText("5");
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_EQ(informed, std::vector<QString>{"Auto Billing generation complete.  "});
  EXPECT_EQ(dialog.findChild<QPushButton*>("CancelBtn")->text(), "&Close");
  // With the beginning cycle at 8 no slot qualifies, so the last note is the "nothing existed"
  // one.
  dialog.findChild<QComboBox*>("BegCycle")->setCurrentText("8");
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_EQ(informed.back(), "No Auto Billings existed within selected criteria.");
}

// The paper and orientation chosen in Printer Setup are the listing's.
TEST_F(AutoBillingWindowsTest, PrinterSetupLaysOutTheListing) {
  TFrmGenerateTS dialog(host);
  std::vector<report::PageSetup> setups;
  dialog.dialogs.showReport = [&](QWidget*, const QString& file) {
    setups.push_back(report::ReportFile(file.toStdString()).setup());
  };
  dialog.dialogs.pageSetup = [](QWidget*, QPrinter& printer) {
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::Legal));
    return true;
  };
  dialog.show();
  // The first listing uses the default layout, landscape Letter, which is 11 inches wide.
  dialog.OKBtnClick(true);
  // The stub first checks that the printer starts from the current landscape layout, then picks
  // portrait Legal; the second listing must be 8.5 by 14.
  QTest::mouseClick(dialog.findChild<QPushButton*>("PrinterBtn"), Qt::LeftButton);
  dialog.OKBtnClick(true);
  ASSERT_EQ(setups.size(), 2u);
  EXPECT_EQ(setups[0].orientation, report::Orientation::Landscape);
  EXPECT_NEAR(setups[0].width, 11, 0.01);
  EXPECT_EQ(setups[1].orientation, report::Orientation::Portrait);
  EXPECT_NEAR(setups[1].width, 8.5, 0.01);
  EXPECT_NEAR(setups[1].height, 14, 0.01);
}

TEST_F(AutoBillingWindowsTest, TheSlotDialogKeepsTheTotalAtHoursTimesRate) {
  ASSERT_TRUE(clients.FindKey("BRIGHTSIDE"));
  clients.Edit();
  TFrmAutoBillings dialog(host, clients, 2);
  // Slot 2 is named "Two" in the window title.
  EXPECT_EQ(dialog.windowTitle(), "Auto Billing: Two");
  dialog.show();
  auto* hours = dialog.findChild<QLineEdit*>("EdHours");
  auto* rate = dialog.findChild<QLineEdit*>("EdRate");
  auto* total = dialog.findChild<QLineEdit*>("EdTotal");
  hours->setFocus();
  QTest::keyClick(hours, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(hours, "2.5");
  rate->setFocus();
  QTest::keyClick(rate, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(rate, "40");
  // 2.5 hours at 40 gives 100.00.
  EXPECT_TRUE(total->text().contains("100.00")) << total->text().toStdString();
  total->setFocus();
  QTest::keyClick(total, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(total, "999");
  EXPECT_TRUE(total->text().contains("100.00")) << "a typed total gives way to hours x rate";
  // 0.35 x 1.50 is 0.525 exactly, a cent more than in double.
  for (auto [box, text] : {std::pair{hours, "0.35"}, std::pair{rate, "1.50"}}) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  }
  EXPECT_TRUE(total->text().contains("0.53")) << total->text().toStdString();
  for (auto [box, text] : {std::pair{hours, "2.5"}, std::pair{rate, "40"}}) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  }
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  // Save leaves the slot in the client record, and Post stores that record before the slot is read
  // back.
  clients.Post();
  const company::AutoBillingSlot slot = company::ReadAutoBillingSlot(clients, 2);
  EXPECT_EQ(slot.hours, 2.5);
  EXPECT_EQ(slot.rate, 40);
  EXPECT_EQ(slot.total, 100);
  EXPECT_EQ(slot.activity, "TRAVEL");
}

}  // namespace
}  // namespace timeentry
