// The run window: a report run to the end closes it by itself with "Report Completed!"; Cancel
// stops the run between pages with "Report Canceled!"; a failing run is shown and counts as
// cancelled. The pages go to the report file as they are made.
#include "reports/print_mod_status.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <stdexcept>

#include "report/report_file.h"
#include "report/testing/sample_report.h"
#include "reports/report_output.h"
#include "tests/scratch_dir.h"

namespace reports {
namespace {

class PrintModStatusTest : public ::testing::Test {
 protected:
  testing_support::ScratchDir dir;
  ReportSpooler engine{dir.file("run.rpt")};
};

TEST_F(PrintModStatusTest, ACompletedRunClosesByItselfWithEveryPageInTheFile) {
  report::testing::SetUpSampleReport(engine, 400);
  // While a page is drawn, the pages before it are in the file, not in memory.
  std::size_t heldPages = 0;
  const auto header = engine.OnPrintHeader;
  engine.OnPrintHeader = [&](report::TCanvas& canvas) {
    for (int n = 0; n + 1 < canvas.CurrentPage(); ++n)
      heldPages += !canvas.document().pages[static_cast<std::size_t>(n)].items.empty();
    header(canvas);
  };
  TFrmPrintModStatus status(engine);
  EXPECT_EQ(status.windowTitle(), "Report Status");
  EXPECT_EQ(status.BitBtn1->text(), "Cancel");
  ASSERT_EQ(status.exec(), QDialog::Accepted);
  EXPECT_EQ(status.Label1->text(), "\nReport Completed!");
  EXPECT_EQ(status.BitBtn1->text(), "OK");
  EXPECT_EQ(heldPages, 0u);
  const report::ReportFile file(dir.file("run.rpt"));
  EXPECT_GT(file.pageCount(), 5);
  for (int n = 1; n <= file.pageCount(); ++n) EXPECT_FALSE(file.page(n).items.empty()) << n;
}

TEST_F(PrintModStatusTest, CancelStopsTheRunBetweenPagesAndLeavesNoFile) {
  report::testing::SetUpSampleReport(engine, 4000);
  TFrmPrintModStatus status(engine);
  int pagesDrawn = 0;
  const auto header = engine.OnPrintHeader;
  engine.OnPrintHeader = [&](report::TCanvas& canvas) {
    // Cancel is pressed while the third page is drawn; the run stops before the next.
    if (++pagesDrawn == 3) QTimer::singleShot(0, status.BitBtn1, &QPushButton::click);
    header(canvas);
  };
  EXPECT_EQ(status.exec(), QDialog::Rejected);
  EXPECT_EQ(status.Label1->text(), "\nReport Canceled!");
  EXPECT_EQ(status.BitBtn1->text(), "OK");
  EXPECT_TRUE(engine.Aborted());
  EXPECT_LE(pagesDrawn, 4);
  EXPECT_FALSE(std::filesystem::exists(dir.file("run.rpt")));
}

TEST_F(PrintModStatusTest, AFailingRunIsShownAndCountsAsCanceled) {
  report::testing::SetUpSampleReport(engine, 400);
  engine.OnPrint = [](report::TCanvas& canvas) {
    canvas.Println("one line");
    throw std::runtime_error("The disk is full.");
  };
  TFrmPrintModStatus status(engine);
  QString shown;
  status.showError = [&](QWidget*, const QString& text) { shown = text; };
  EXPECT_EQ(status.exec(), QDialog::Rejected);
  EXPECT_EQ(shown, "The disk is full.");
  EXPECT_EQ(status.Label1->text(), "\nReport Canceled!");
  EXPECT_EQ(status.BitBtn1->text(), "OK");
  EXPECT_FALSE(std::filesystem::exists(dir.file("run.rpt")));
}

}  // namespace
}  // namespace reports
