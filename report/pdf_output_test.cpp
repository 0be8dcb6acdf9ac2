// The sample report to PDF, read back by poppler: every text on its page, right-aligned
// columns ending at one x, and the page count the footer names.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

#include "report/engine.h"
#include "report/testing/sample_report.h"
#include "report/testing/tools.h"
#include "tests/scratch_dir.h"

namespace report {
namespace {

using namespace report::testing;

// Checks what poppler reads of a PDF of the sample report with `rows` rows; shared by the
// PDF and the RTF tests (an RTF converted by LibreOffice is checked the same way).
void ExpectSampleReport(const std::string& pdf, int rows, double rightTolerance) {
  const std::vector<PdfPage> pages = PdfWords(pdf);
  ASSERT_GT(pages.size(), 1u);
  EXPECT_EQ(PdfPageCount(pdf), static_cast<int>(pages.size()));
  std::set<int> clientsSeen;
  double previousClient = -1;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const PdfPage& page = pages[p];
    std::string all;
    for (const PdfWord& w : page.words) all += w.text + " ";
    // "Page n of n" names this page and the count pdfinfo gives.
    const QString expected = QString("Page %1 of %2").arg(p + 1).arg(pages.size());
    EXPECT_TRUE(QString::fromStdString(all).contains(expected)) << "page " << p + 1 << ": " << all;
    EXPECT_TRUE(QString::fromStdString(all).contains("Sample Slip Listing")) << "title on page " << p + 1;
    std::vector<double> amountEnds;
    for (std::size_t i = 0; i < page.words.size(); ++i) {
      const PdfWord& w = page.words[i];
      if (w.text == "Client" && i + 1 < page.words.size() && page.words[i + 1].text.size() == 4) {
        const int client = std::stoi(page.words[i + 1].text);
        EXPECT_GT(client, previousClient) << "rows run in order across pages";
        previousClient = client;
        clientsSeen.insert(client);
      }
      if (QRegularExpression("^\\d+\\.\\d\\d$").match(QString::fromStdString(w.text)).hasMatch())
        amountEnds.push_back(w.xMax);
      EXPECT_LE(w.yMax, page.height) << w.text;
    }
    ASSERT_FALSE(amountEnds.empty());
    for (double end : amountEnds) EXPECT_NEAR(end, amountEnds.front(), rightTolerance) << "page " << p + 1;
  }
  EXPECT_EQ(clientsSeen.size(), static_cast<std::size_t>(rows)) << "every row printed once";
}

TEST(PdfOutput, TheSampleReportReadsBackPageByPageWithAlignedColumns) {
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  testing_support::ScratchDir dir;
  TReportPdf engine;
  SetUpSampleReport(engine, 130);
  engine.FileName = QString::fromStdString(dir.file("sample.pdf"));
  ASSERT_TRUE(engine.Execute());
  ASSERT_EQ(engine.document().pages.size(), 3u);
  ExpectSampleReport(dir.file("sample.pdf"), 130, 0.01);
  // The amount column ends at the tab's right edge less its inner margin.
  const auto pages = PdfWords(dir.file("sample.pdf"));
  for (const PdfWord& w : pages[0].words) {
    if (w.text == SampleAmount(0).toStdString()) {
      EXPECT_NEAR(w.xMax, kAmountRight - 0.05, 0.01);
    }
  }
}

}  // namespace
}  // namespace report

namespace report {
namespace {

using namespace report::testing;

TEST(RtfOutput, LibreOfficeLaysTheSampleReportOutPageByPageAndUnrtfReadsIt) {
  if (!HaveProgram("soffice") || !HaveProgram("pdftotext") || !HaveProgram("unrtf"))
    GTEST_SKIP() << "LibreOffice, poppler-utils or unrtf is not installed";
  testing_support::ScratchDir dir;
  TReportRtf engine;
  SetUpSampleReport(engine, 130);
  engine.FileName = QString::fromStdString(dir.file("sample.rtf"));
  ASSERT_TRUE(engine.Execute());
  ASSERT_EQ(testing::ConvertWithLibreOffice(dir.path(), "sample.rtf", "pdf"), 0);
  ExpectSampleReport(dir.file("sample.pdf"), 130, 0.01);
  EXPECT_EQ(PdfPageCount(dir.file("sample.pdf")), static_cast<int>(engine.document().pages.size()));

  int status = 0;
  const std::string text = testing::Run("unrtf --text " + Quote(dir.file("sample.rtf")) + " 2>/dev/null", status);
  ASSERT_EQ(status, 0);
  for (int row : {0, 64, 129}) {
    EXPECT_NE(text.find(SampleClient(row).toStdString()), std::string::npos) << row;
    EXPECT_NE(text.find(SampleAmount(row).toStdString()), std::string::npos) << row;
  }
  EXPECT_NE(text.find("Page 3 of 3"), std::string::npos);
}

}  // namespace
}  // namespace report
