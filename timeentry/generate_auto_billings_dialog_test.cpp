// Generate Auto Billings as a user runs it, the slot dialog of the client window, and the
// proforma listing printed to PDF and read back by poppler.
#include "timeentry/generate_auto_billings_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <set>

#include "company/auto_billing.h"
#include "company/auto_billing_testing.h"
#include "company/catalogue.h"
#include "company/sample_company_testing.h"
#include "report/testing/tools.h"
#include "timeentry/auto_billing_dialog.h"
#include "timeentry/proforma_listing.h"

namespace timeentry {
namespace {

class TestHost : public ui::WindowHost {
 public:
  explicit TestHost(company::Session& s) : session_(s) {}
  company::Session& session() override { return session_; }
  bool checkMenuRights(const std::string&) override { return true; }
  void openWindow(const std::string&) override {}

 private:
  company::Session& session_;
};

class AutoBillingWindowsTest : public company::SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    ASSERT_TRUE(company::OpenClientTable(session, clients));
    clients.SetIndexName("NUMBER");
    company::ClearEverySlot(clients);
    company::SetSlot(clients, "ANDERSON", 1, "CONSULT", 1, 1.5, 150, 225);
    company::SetSlot(clients, "ANDERSON", 3, "TAXPREP", 5, 2, 125, 250);
    company::SetSlot(clients, "BRIGHTSIDE", 2, "TRAVEL", 4, 1, 80, 80);
    company::SetSlot(clients, "CAFEJOSE", 1, "BOOKKEEP", 2, 4, 65, 260);
  }

  qn::TQnTable clients{"Clients"};
  TestHost host{session};
};

TEST_F(AutoBillingWindowsTest, TheProformaListingPrintsColumnsTotalsAndPageNOfN) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  company::AutoBillingRun run(session);
  ASSERT_TRUE(run.OpenTables());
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
  for (double end : amountEnds) EXPECT_NEAR(end, 7.55 + 1.0 - 0.02, 0.02);
}

TEST_F(AutoBillingWindowsTest, GenerateAndListFromTheDialog) {
  GenerateAutoBillingsDialog dialog(host);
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
  EXPECT_EQ(begin->currentText(), "ANDERSON");
  EXPECT_EQ(end->currentText(), "YORKTOWN");
  EXPECT_EQ(dialog.findChild<QComboBox*>("EndCycle")->currentText(), "10");

  begin->setCurrentText("CARVER");
  end->setCurrentText("BRIGHTSIDE");
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_EQ(warned, std::vector<QString>{"Ending Range must be greater than Beginning."});

  begin->setCurrentText("ANDERSON");
  end->setCurrentText("CAFEJOSE");
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnPrintListing"), Qt::LeftButton);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(reports[0].toStdString())) << "the preview file is removed";

  dialog.findChild<QComboBox*>("BegCycle")->setCurrentText("5");
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_EQ(informed, std::vector<QString>{"Auto Billing generation complete.  "});
  EXPECT_EQ(dialog.findChild<QPushButton*>("CancelBtn")->text(), "&Close");
  dialog.findChild<QComboBox*>("BegCycle")->setCurrentText("8");
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_EQ(informed.back(), "No Auto Billings existed within selected criteria.");
}

TEST_F(AutoBillingWindowsTest, TheSlotDialogKeepsTheTotalAtHoursTimesRate) {
  ASSERT_TRUE(clients.FindKey("BRIGHTSIDE"));
  clients.Edit();
  AutoBillingDialog dialog(host, clients, 2);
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
  EXPECT_TRUE(total->text().contains("100.00")) << total->text().toStdString();
  total->setFocus();
  QTest::keyClick(total, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(total, "999");
  EXPECT_TRUE(total->text().contains("100.00")) << "a typed total gives way to hours x rate";
  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
  clients.Post();
  const company::AutoBillingSlot slot = company::ReadAutoBillingSlot(clients, 2);
  EXPECT_EQ(slot.hours, 2.5);
  EXPECT_EQ(slot.rate, 40);
  EXPECT_EQ(slot.total, 100);
  EXPECT_EQ(slot.activity, "TRAVEL");
}

}  // namespace
}  // namespace timeentry
