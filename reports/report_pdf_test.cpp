// The first six built-in reports on a sample company, run as the options dialog runs them and
// read back by poppler: column titles at their tabs, right-aligned money, the worksheet's
// blank slips, the budget report's figures; and one report to PDF, to the viewer's file and
// to RTF (laid out by LibreOffice) with the same texts on the same pages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "company/layouts.h"
#include "company/sample_company_testing.h"
#include "company/table_writer.h"
#include "report/report_file.h"
#include "report/testing/tools.h"
#include "reports/report_options_dialog.h"
#include "reports/report_pdf_testing.h"
#include "ui/db_lookup_combo.h"

namespace reports {
namespace {

using report::Justify;
using report::testing::PdfPage;
using report::testing::PdfWord;
using testing::kPoint;

// One expected column title: the word that marks the tab, the tab's position, and which edge of
// the word is measured.
struct Title {
  std::string word;  // the word at the tab's edge: the first of a left title, the last of a right one
  double at;         // left edge, centre or right edge, in inches
  Justify justify;
};

// The x coordinate compared with a tab: xMin for left, xMax for right, the midpoint for centre.
double edge(const PdfWord& w, Justify j) {
  return j == Justify::Left ? w.xMin : j == Justify::Right ? w.xMax : (w.xMin + w.xMax) / 2;
}

// Every line of the page, top to bottom.
std::vector<std::string> lines(const PdfPage& page) {
  // Each PdfLine collects the words whose tops lie within 0.03 in of each other.
  std::vector<std::string> result;
  for (const testing::PdfLine& line : testing::Lines(page)) result.push_back(line.text());
  return result;
}

// Adds header and title checks to the PDF fixture, whose print() runs a report through the dialog
// to a PDF printer and reads the pages back.
class ReportPdfTest : public testing::ReportPdfFixture {
 protected:
  // The column titles sit on one line below the standard header, each at its tab.
  void expectTitles(const PdfPage& page, const std::vector<Title>& titles) {
    for (const Title& t : titles) {
      // A title matches only a word whose top lies between 1.35 and 1.6 in, just below where the
      // header hands over at 1.4 in, and whose chosen edge is within one point of the tab.
      const auto at = std::find_if(page.words.begin(), page.words.end(), [&](const PdfWord& w) {
        return w.text == t.word && w.yMin > 1.35 && w.yMin < 1.6 && std::fabs(edge(w, t.justify) - t.at) <= kPoint;
      });
      EXPECT_NE(at, page.words.end()) << t.word << " at " << t.at << " in\n" << testing::PageText(page);
    }
  }
  void expectStandardPage(const PdfPage& page, const std::string& reportName, int number) {
    const std::string text = testing::PageText(page);
    // The header's first two centred lines are the company name and then the report name.
    EXPECT_NE(text.find("Sample Company\n" + reportName + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Page " + std::to_string(number)), std::string::npos) << text;
    EXPECT_NE(text.find("User: 000"), std::string::npos) << text;
  }
};

// Each listing's first page must be 8.5 in wide, carry the standard header and footer, place every
// title at its tab and hold more than eight lines, so some rows print under the titles.
TEST_F(ReportPdfTest, ListingsPutTheirColumnsAtTheirTabs) {
  struct Case {
    const char* report;
    std::vector<Title> titles;
  };
  const Case cases[] = {
      {"Client Listing",
       {{"Client", 0.47, Justify::Left}, {"Client", 2.37, Justify::Left}, {"Contact", 4.17, Justify::Left},
        {"Phone", 5.77, Justify::Left}, {"Fax", 6.97, Justify::Left}}},
      {"Activity Listing",
       {{"Activity", 0.47, Justify::Left}, {"Description", 2.32, Justify::Left}, {"Taxable", 5.65, Justify::Center},
        {"G/L", 6.07, Justify::Left}, {"Type", 7.65, Justify::Center}}},
      {"Timekeeper Listing",
       {{"Timekeeper", 0.47, Justify::Left}, {"Name", 2.07, Justify::Left}, {"S.S.N.", 4.17, Justify::Left},
        {"1", 6.23, Justify::Right}}},
      {"Project Listing",
       {{"Project", 0.47, Justify::Left}, {"Project", 2.57, Justify::Left}, {"Client", 5.67, Justify::Left}}},
  };
  // SCOPED_TRACE names the report in any failure raised inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const std::vector<PdfPage> pages = print(c.report);
    ASSERT_FALSE(pages.empty());
    EXPECT_NEAR(pages[0].width, 8.5, 0.01) << "portrait";
    expectStandardPage(pages[0], c.report, 1);
    expectTitles(pages[0], c.titles);
    EXPECT_GT(lines(pages[0]).size(), 8u) << "rows under the titles";
  }
  // Money of the timekeeper listing ends at the Rate 1 tab's right edge.
  const std::vector<PdfPage> staff = print("Timekeeper Listing");
  int amounts = 0;
  // Amounts are the words below the titles' band (top past 1.6 in) that begin with '$' and contain
  // a decimal point.
  for (const PdfWord& w : staff[0].words)
    if (w.yMin > 1.6 && w.text.find('.') != std::string::npos && w.text[0] == '$') {
      EXPECT_NEAR(w.xMax, 6.23, kPoint) << w.text;
      ++amounts;
    }
  // Requiring at least one amount keeps the loop from passing with nothing checked.
  EXPECT_GT(amounts, 0);
  // The activity listing names the types it knows and leaves others blank.
  const std::string activities = testing::PageText(print("Activity Listing")[0]);
  EXPECT_NE(activities.find("Billable"), std::string::npos);
}

// The dialog is opened under the renamed report, because the report names carry the company's
// words once the session's client terms change.
TEST_F(ReportPdfTest, ACompanyCallingClientsCustomersSeesItsWord) {
  session.Terms.TermClient = "Customer";
  session.Terms.TermClients = "Customers";
  const std::vector<PdfPage> pages = print("Customer Listing");
  ASSERT_EQ(pages.size(), 1u);
  expectStandardPage(pages[0], "Customer Listing", 1);
  expectTitles(pages[0], {{"Customer", 0.47, Justify::Left}, {"Customer", 2.37, Justify::Left}});
  const std::string text = testing::PageText(pages[0]);
  // The titles' line reads with the company's word in both client columns.
  EXPECT_NE(text.find("Customer ID Customer Name Contact Name Phone Fax"), std::string::npos) << text;
}

// Cycle indices 5 and 2 put the range's start after its end, so no client qualifies.
TEST_F(ReportPdfTest, ARangeWhoseStartLiesAfterItsEndPrintsHeaderTitlesAndFooterOnly) {
  const std::vector<PdfPage> pages = print("Client Listing", [](TFrmRptOptions& o) {
    o.BegCycle->setCurrentIndex(5);
    o.EndCycle->setCurrentIndex(2);
  });
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> text = lines(pages[0]);
  // Four lines remain: company, report name, the titles' line and the footer's line holding date,
  // user and page; the empty subtitle adds none.
  ASSERT_EQ(text.size(), 4u) << testing::PageText(pages[0]);
  EXPECT_EQ(text[2], "Client ID Client Name Contact Name Phone Fax");
  EXPECT_NE(text[3].find("Page 1"), std::string::npos);
}

TEST_F(ReportPdfTest, TheWorksheetHoldsFourBlankSlipsUnderAWhiteTitleOnABlackBar) {
  const std::vector<PdfPage> pages = print("Time Entry Worksheet");
  ASSERT_EQ(pages.size(), 1u);
  const PdfPage& page = pages[0];
  const std::string text = testing::PageText(page);
  // The worksheet prints neither the standard header nor the standard footer.
  EXPECT_EQ(text.find("Page"), std::string::npos) << "no header, no footer";
  EXPECT_EQ(text.find("Sample Company"), std::string::npos);
  // Each caption four times: two columns of slips in two bands 4.7 inches apart; the second
  // column's captions 2 inches right of the first.
  const struct {
    std::string word;
    double x, y;
  } captions[] = {{"Client:", 0.57, 1.1},          {"Timekeeper:", 0.57, 1.9}, {"Time", 2.57, 2.2},
                  {"Billing", 2.57, 3.0},          {"Completed:", 0.57, 3.4},  {"Internal", 0.57, 4.9}};
  // The positions are those of the top-left slip; the loops add 0 or 4.7 in down for the band and
  // 0 or 3.7 in across for the column.
  for (const auto& c : captions) {
    int found = 0;
    // Each of the four slip positions adds at most one, however many matching words it holds, so
    // found reaches 4 only when every slip has the caption.
    for (double band : {0.0, 4.7})
      for (double column : {0.0, 3.7})
        found += std::count_if(page.words.begin(), page.words.end(), [&](const PdfWord& w) {
          // y is the caption's baseline: the word stands just above it.
          return w.text == c.word && std::fabs(w.xMin - (c.x + column)) <= kPoint &&
                 w.yMax > c.y + band - 0.06 && w.yMin < c.y + band;
        }) > 0;
    EXPECT_EQ(found, 4) << c.word << "\n" << text;
  }
  EXPECT_NE(text.find("Completed: ( ) Yes ( ) No"), std::string::npos) << text;

  // Rendering at 72 dpi makes one pixel one point, so inches times 72 index the image.
  int exit = 0;
  report::testing::Run("pdftoppm -r 72 -png " + report::testing::Quote(pdf) + " " +
                           report::testing::Quote(dir.file("sheet")),
                       exit);
  ASSERT_EQ(exit, 0);
  const QImage image(QString::fromStdString(dir.file("sheet-1.png")));
  ASSERT_FALSE(image.isNull());
  // Grey level 0 is black and 255 white; below 40 counts as black, above 215 as white.
  const auto pixel = [&](double x, double y) { return qGray(image.pixel(int(x * 72), int(y * 72))); };
  // The bar runs from 0.5 to 7.9 below the section top at 0.65: black at its ends, white
  // letters in its middle; the paper around it stays white.
  EXPECT_LT(pixel(0.55, 0.75), 40);
  EXPECT_LT(pixel(7.85, 0.75), 40);
  EXPECT_GT(pixel(0.3, 0.75), 215);
  int white = 0;
  // The bar's middle is scanned a point at a time; more than 20 white pixels there are the title's
  // letters showing through the black.
  for (double x = 3.2; x < 5.2; x += 1 / 72.0)
    for (double y = 0.68; y < 0.85; y += 1 / 72.0) white += pixel(x, y) > 215;
  EXPECT_GT(white, 20) << "the title's letters";
}

// Overwrites the sample clients and projects with three clients and four projects, whose figures
// give the expected lines below.
class BudgetReportTest : public ReportPdfTest {
 protected:
  void SetUp() override {
    ReportPdfTest::SetUp();
    // The base SetUp skips when pdftotext is missing, and then no tables are written.
    if (IsSkipped()) return;
    const std::filesystem::path folder = session.CompanyFolder;
    {
      company::TableWriter t(folder, "Sample_Client.dbf", company::Layout(company::Table::Client));
      for (const char* number : {"ALPHA", "BETA", "GAMMA"}) {
        t.text("NUMBER", number).text("NAME", number).number("CYCLE", 1).text("ACTIVE", "Y");
        t.append();
      }
      t.buildIndex();
    }
    company::TableWriter t(folder, "Sample_Project.dbf", company::Layout(company::Table::Project));
    struct Row {
      const char *code, *client, *desc;
      double estHours, hours;
      double estCost, charged;
      int estMonth, estDay, doneMonth, doneDay;  // 2026; 0: no done date
    };
    // Z9 lies outside the A1 to B1 range the test chooses, so its client GAMMA must not print.
    const Row rows[] = {
        {"A1", "ALPHA", "Alpha audit", 10, 12.5, 1000, 1250.5, 3, 1, 3, 11},
        {"B1", "BETA", "Beta pending", 8, 2.25, 800, 225, 6, 1, 0, 0},
        {"A2", "ALPHA", "Alpha review", 5, 4, 500, 400, 5, 10, 5, 7},
        {"Z9", "GAMMA", "Gamma outside", 1, 1, 100, 100, 1, 1, 1, 2},
    };
    for (const Row& r : rows) {
      t.text("PJ_CODE", r.code).text("PJ_CLIENT", r.client).text("PJ_DESC", r.desc);
      t.number("PJ_ESTHOUR", r.estHours).number("PJ_TOTHOUR", r.hours);
      t.number("PJ_ESTCOST", r.estCost).number("PJ_TOTCHG", r.charged).date("PJ_ESTDATE", 2026, r.estMonth, r.estDay);
      // A zero done month leaves the done date unset; B1 is that row and prints as Pending.
      if (r.doneMonth) t.date("PJ_DONEDT", 2026, r.doneMonth, r.doneDay);
      t.append();
    }
    t.buildIndex();
  }
};

// Worked figures: A1 hours 12.5 - 10 = 2.50, billings 1250.50 - 1000 = 250.50, done 3/11 against
// estimate 3/1 is 10 days over; A2 done 5/7 against 5/10 is -3, and its -100 billings variance
// prints as ($100.00); B1 has no done date and shows 0. ALPHA's days total 10 + -3 = 7, and the
// report total is 7 + 0 = 7.
TEST_F(BudgetReportTest, ProjectsWithDaysOverAndTotalsInTheirColumns) {
  const std::vector<PdfPage> pages = print("Project Budget to Actual", [](TFrmRptOptions& o) {
    o.ProjectEdit1->setKey("A1");
    o.ProjectEdit2->setKey("B1");
  });
  ASSERT_EQ(pages.size(), 1u);
  const PdfPage& page = pages[0];
  EXPECT_NEAR(page.width, 11, 0.01) << "landscape";
  expectStandardPage(page, "Project Budget to Actual", 1);
  const std::vector<std::string> text = lines(page);
  const std::vector<std::string> expected = {
      "Client ID Project Estimated Actual Estimated Actual Days",
      "Project Description Status Hours Hours Variance Billings Billings Variance Over",
      "ALPHA",
      "Alpha audit Completed 10.00 12.50 2.50 $1,000.00 $1,250.50 $250.50 10",
      "Alpha review Completed 5.00 4.00 -1.00 $500.00 $400.00 ($100.00) -3",
      "ALPHA Total: 15.00 16.50 $1,500.00 $1,650.50 7",
      "BETA",
      "Beta pending Pending 8.00 2.25 -5.75 $800.00 $225.00 ($575.00) 0",
      "BETA Total: 8.00 2.25 $800.00 $225.00 0",
      "Report Total: 23.00 18.75 $2,300.00 $1,875.50 7",
  };
  // Company and report name come before the expected block and at least the footer's line comes
  // after it, hence three extra lines.
  ASSERT_GE(text.size(), expected.size() + 3) << testing::PageText(page);
  EXPECT_EQ(std::vector<std::string>(text.begin() + 2, text.begin() + 2 + expected.size()), expected)
      << testing::PageText(page);
  EXPECT_EQ(testing::PageText(page).find("GAMMA"), std::string::npos) << "a client without projects in range prints nothing";
  // Right-justified columns end at their tabs' right edges less the inner margin.
  expectTitles(page, {{"Estimated", 4.73, Justify::Right}, {"Actual", 5.73, Justify::Right},
                      {"Estimated", 7.73, Justify::Right}, {"Days", 10.53, Justify::Right},
                      {"Status", 3.25, Justify::Center}, {"Client", 0.47, Justify::Left}});
  // The billings amounts end at 8.73 in and the day counts at 10.53 in, each within a point.
  for (const PdfWord& w : page.words) {
    if (w.text == "$1,250.50" || w.text == "$1,650.50" || w.text == "$1,875.50") {
      EXPECT_NEAR(w.xMax, 8.73, kPoint) << w.text;
    }
    if (w.text == "-3" || w.text == "10") {
      EXPECT_NEAR(w.xMax, 10.53, kPoint) << w.text;
    }
  }
}

// The words of each page, sorted: what two outputs of one report must share page by page.
using PageWords = std::vector<std::multiset<std::string>>;

// "&amp;" is replaced last, so a word with an escaped "&amp;lt;" ends as "&lt;" rather than "<".
PageWords wordsOf(const std::vector<PdfPage>& pages) {
  PageWords result;
  for (const PdfPage& page : pages) {
    result.emplace_back();
    for (const PdfWord& w : page.words) {
      // pdftotext writes its words as HTML.
      QString word = QString::fromStdString(w.text);
      word.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
      result.back().insert(word.replace("&amp;", "&").toStdString());
    }
  }
  return result;
}

// Only text items count, split on spaces so they compare with pdftotext's words; page numbers run
// from 1 to pageCount.
PageWords wordsOf(const report::ReportFile& file) {
  PageWords result;
  for (int n = 1; n <= file.pageCount(); ++n) {
    result.emplace_back();
    for (const report::Item& item : file.page(n).items)
      if (const auto* text = std::get_if<report::TextItem>(&item))
        for (const QString& word : QString::fromStdString(text->text).split(' ', Qt::SkipEmptyParts))
          result.back().insert(word.toStdString());
  }
  return result;
}

class ManyClientsTest : public ReportPdfTest {
 protected:
  // 150 clients make the Client Listing longer than two pages, which the assertion below requires.
  ManyClientsTest() { sample = {150, 24, false, 2002}; }
};

TEST_F(ManyClientsTest, PdfViewerFileAndRtfHoldTheSameTextsOnTheSamePages) {
  // The RTF leg needs LibreOffice to lay the file out as PDF.
  if (!report::testing::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const PageWords printed = wordsOf(print("Client Listing"));
  ASSERT_GT(printed.size(), 2u);

  TFrmRptOptions options(session, "Client Listing");
  std::unique_ptr<report::ReportFile> viewed;
  // The preview hook keeps the file the dialog would show instead of opening a viewer.
  options.dialogs.preview = [&](QWidget*, const QString& file) {
    viewed = std::make_unique<report::ReportFile>(file.toStdString());
  };
  options.BtnPrintClick(TFrmRptOptions::Output::Preview);
  ASSERT_TRUE(viewed) << "the viewer was shown the run's file";
  EXPECT_EQ(wordsOf(*viewed), printed);

  const std::string rtf = dir.file("Report.rtf");
  QString offered, told;
  options.dialogs.saveFile = [&](QWidget*, const QString& initial) {
    // The save dialog must be offered Report.rtf in the company folder; the test answers with a
    // file in its own folder.
    EXPECT_EQ(initial.toStdString(), session.CompanyFolder / "Report.rtf");
    return QString::fromStdString(rtf);
  };
  options.dialogs.askYes = [&](QWidget*, const QString& question) {
    offered = question;
    return true;
  };
  // openFile returning false leads to the information message checked below.
  options.dialogs.openFile = [](const QString&) { return false; };
  options.dialogs.information = [&](QWidget*, const QString& text) { told = text; };
  options.BtnPrintClick(TFrmRptOptions::Output::ToFile);
  EXPECT_EQ(offered.toStdString(),
            "A report file has been created - (" + rtf + ").  Do you wish to load file now?");
  EXPECT_EQ(told, "A windows default application has not been defined for this document type.");
  // LibreOffice turns the RTF into PDF so its pages compare word for word with the printed ones.
  ASSERT_EQ(report::testing::ConvertWithLibreOffice(dir.path(), "Report.rtf", "pdf"), 0);
  EXPECT_EQ(wordsOf(report::testing::PdfWords(dir.file("Report.pdf"))), printed);
}

// Refusing the printer dialog and returning an empty file name must stop both runs before the
// run's report file or the RTF exists.
TEST_F(ReportPdfTest, CancelledDialogsRunNothing) {
  TFrmRptOptions options(session, "Client Listing");
  bool shown = false;
  options.dialogs.printer = [](QWidget*, QPrinter&) { return false; };
  options.dialogs.saveFile = [](QWidget*, const QString&) { return QString(); };
  options.dialogs.preview = [&](QWidget*, const QString&) { shown = true; };
  options.BtnPrintClick(TFrmRptOptions::Output::Print);
  options.BtnPrintClick(TFrmRptOptions::Output::ToFile);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(std::filesystem::exists(session.CompanyFolder / "Rpt000.rpt"));
  EXPECT_FALSE(std::filesystem::exists(session.CompanyFolder / "Report.rtf"));
}

}  // namespace
}  // namespace reports
