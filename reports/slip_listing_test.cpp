// Every report of the slip and receivables groups on the sample company, printed to PDF and
// read back: portrait or landscape, column titles at their tabs, money right-aligned on its
// columns' edges, and report totals equal to the sums of the company's tables as python
// reads them.
#include "reports/report_pdf_testing.h"

namespace reports::testing {
namespace {

using report::Justify;
constexpr Justify L = Justify::Left, C = Justify::Center, R = Justify::Right;

struct Title {
  std::string word;  // the first word of a left or centred title, the last of a right one
  double at;
  Justify justify;
};

class ReportsPdfTest : public ReportPdfFixture {
 protected:
  // Python sets of the clients the default options select, and of the timekeepers.
  const std::string activeClients =
      "{c['NUMBER'] for c in t('Client') if c['ACTIVE'] == 'Y' and 1 <= c['CYCLE'] <= 10}";
  std::string staff() const {
    return "{s['EMPNUMBER'] for s in dbfread.DBF(" + testing_support::pythonQuote((session.InstalledFolder / "Staff.dbf").string()) +
           ", encoding='cp1252')}";
  }
  std::string cents(const std::string& values) { return "[round(sum(" + values + ") * 100)]"; }
};

// The amounts of money of a line, in cents, left to right.
std::vector<std::int64_t> amountsOf(const PdfLine& line) {
  std::vector<std::int64_t> amounts;
  for (const PdfWord& w : line.words)
    if (const auto cents = Cents(w.text)) amounts.push_back(*cents);
  return amounts;
}

TEST_F(ReportsPdfTest, EachReportPutsItsColumnsAtItsTabsAndTotalsTheTables) {
  const std::string slips = "s['SL_TOTAL'] for s in t('Slip')";
  const struct Case {
    std::string report;
    bool landscape;
    double bodyTop;
    std::vector<Title> titles;
    std::vector<double> moneyEdges;  // the right edges of the money columns
    std::string totalLine;           // the first words of the report's total line
    std::string expected;            // python: the total line's last amount, in cents
    std::size_t fromEnd = 0;         // which amount of the line, counted from its end
  } cases[] = {
      {"Slip Listing by Client", true, 1.8,
       {{"Client", 0.47, L}, {"Slip", 0.47, L}, {"Date", 1.07, L}, {"Activity", 1.87, L}, {"Project", 3.47, L},
        {"Timekeeper", 5.07, L}, {"Type", 6.5, C}, {"Status", 7.45, C}, {"Hours", 8.73, R}, {"Rate", 9.63, R},
        {"Total", 10.53, R}},
       {9.63, 10.53}, "Report Totals:", cents(slips + " if s['SL_CLIENT'] in " + activeClients)},
      {"Slip Listing by Activity", true, 1.8, {{"Activity", 0.47, L}, {"Description", 3.47, L}, {"Total", 10.53, R}},
       {9.63, 10.53}, "Report Totals:", cents(slips + " if s['SL_ACT'] in {a['ACTIVITY'] for a in t('Activity')}")},
      {"Slip Listing by Timekeeper", true, 1.8, {{"Timekeeper", 0.47, L}, {"Name", 3.47, L}, {"Total", 10.53, R}},
       {9.63, 10.53}, "Report Totals:", cents(slips + " if s['SL_EMPLOY'] in " + staff())},
      {"Slip Listing by Number", true, 1.6, {{"Slip", 0.47, L}, {"Total", 10.53, R}}, {9.63, 10.53},
       "Report Totals:", cents(slips)},
      {"Slip Summary by Client", false, 1.6,
       {{"Client", 0.47, L}, {"Name", 3.37, L}, {"Hours", 7.03, R}, {"Total", 8.03, R}}, {8.03}, "Report Totals:",
       cents(slips + " if s['SL_CLIENT'] in " + activeClients)},
      {"Slip Summary by Activity", false, 1.6, {{"Activity", 0.47, L}, {"Description", 3.37, L}}, {8.03},
       "Report Totals:", cents(slips + " if s['SL_ACT'] in {a['ACTIVITY'] for a in t('Activity')}")},
      {"Slip Summary by Timekeeper", false, 1.6, {{"Timekeeper", 0.47, L}, {"Name", 3.37, L}}, {8.03},
       "Report Totals:", cents(slips + " if s['SL_EMPLOY'] in " + staff())},
      {"Activity Totals", false, 1.6,
       {{"Activity", 0.47, L}, {"Description", 2.07, L}, {"Hours", 5.83, R}, {"Billings", 7.13, R}}, {7.13},
       "Report Totals:",
       cents("v for v in [sum(s['SL_TOTAL'] for s in t('Slip') if s['SL_ACT'] == a['ACTIVITY']) for a in "
             "t('Activity')] if v > 0")},
      {"Aged Receivables Report - Detailed", true, 1.8,
       {{"Client", 0.47, L}, {"Phone", 2.87, L}, {"Invoice", 0.47, L}, {"Tran.", 1.37, L}, {"Due", 2.27, L},
        {"Current", 4.18, R}, {"30", 5.33, R}, {"60", 6.48, R}, {"90", 7.63, R}, {"AR", 8.83, R},
        {"Balance", 10.03, R}},
       {4.18, 5.33, 6.48, 7.63, 8.83, 10.03}, "Report Totals:", "", 1},
      {"Aged Receivables Report - Summary", true, 1.6,
       {{"Client", 0.47, L}, {"Current", 4.18, R}, {"AR", 8.83, R}, {"Balance", 10.03, R}},
       {4.18, 5.33, 6.48, 7.63, 8.83, 10.03}, "Report Totals:", "", 1},
      {"Invoice Report", false, 1.8,
       {{"Client", 0.47, L}, {"Invoice", 0.47, L}, {"Invoice", 1.77, L}, {"Due", 3.07, L}, {"Amount", 5.53, R},
        {"Amount", 6.73, R}, {"Unpaid", 8.03, R}},
       {5.53, 6.73, 8.03}, "Report Total:",
       cents("i['INV_UTOTAL'] for i in t('Invoice') if i['INV_CLIENT'] in " + activeClients)},
      {"Sales Tax Report", false, 1.6, {{"No.", 1.43, R}, {"Sales", 2.73, R}, {"Sales", 4.03, R}, {"Amount", 5.33, R}},
       {2.73, 4.03, 5.33}, "", cents("i['INV_TAXAMT'] for i in t('Invoice')")},
      {"Payment Report", false, 1.8,
       {{"Reference", 0.47, L}, {"Payment", 1.57, L}, {"Description", 2.47, L}, {"Amt.", 5.08, R},
        {"Adjustments", 6.03, R}, {"Funds", 6.98, R}, {"Total", 8.03, R}, {"Invoice", 2.47, L}, {"Applied", 5.08, R}},
       {5.08, 6.03, 6.98, 8.03}, "Report Totals:",
       cents("p['PMT_AMOUNT'] + p['PMT_ADJ'] + p['PMT_FUND'] for p in t('PaymentH') if p['PMT_CLIENT'] in " +
             activeClients)},
  };
  // The aged report's Total AR: every open invoice of the selected clients.
  const std::string openInvoices =
      cents("i['INV_UTOTAL'] for i in t('Invoice') if i['INV_CLIENT'] in " + activeClients);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const std::vector<PdfPage> pages = print(c.report);
    ASSERT_FALSE(pages.empty());
    EXPECT_NEAR(pages[0].width, c.landscape ? 11 : 8.5, 0.01);
    EXPECT_NE(PageText(pages[0]).find("Sample Company\n" + c.report + "\n"), std::string::npos) << PageText(pages[0]);
    for (const Title& t : c.titles) EXPECT_TRUE(titleAt(pages[0], t.word, t.at, t.justify)) << t.word << " at " << t.at;

    const std::vector<PdfLine> lines = body(pages, c.bodyTop);
    int amounts = 0;
    for (const PdfLine& line : lines)
      for (const PdfWord& w : line.words)
        if (Cents(w.text)) {
          ++amounts;
          EXPECT_TRUE(std::any_of(c.moneyEdges.begin(), c.moneyEdges.end(),
                                  [&](double edge) { return std::fabs(w.xMax - edge) <= kPoint; }))
              << w.text << " ends at " << w.xMax << " in: " << line.text();
        }
    EXPECT_GT(amounts, 3);

    // The sales tax report's totals line has no words: it is the last one.
    const auto total = c.totalLine.empty() ? lines.rbegin()
                                           : std::find_if(lines.rbegin(), lines.rend(), [&](const PdfLine& l) {
                                               return l.startsWith(c.totalLine);
                                             });
    ASSERT_NE(total, lines.rend()) << c.totalLine;
    const std::vector<std::int64_t> figures = amountsOf(*total);
    ASSERT_GT(figures.size(), c.fromEnd) << total->text();
    const std::string expected = c.expected.empty() ? openInvoices : c.expected;
    EXPECT_EQ(figures[figures.size() - 1 - c.fromEnd], numbers(expected).at(0)) << total->text();
  }
}

TEST_F(ReportsPdfTest, GroupLinesAddUpToTheReportTotals) {
  const struct Case {
    std::string report;
    double bodyTop;
    bool groupTotals;  // listings close each group with a " Total:" line; summaries have a row a group
    std::string groups;  // python: how many groups have slips
  } cases[] = {
      {"Slip Listing by Client", 1.8, true, "[len({s['SL_CLIENT'] for s in t('Slip')} & " + activeClients + ")]"},
      {"Slip Listing by Activity", 1.8, true, "[len({s['SL_ACT'] for s in t('Slip')})]"},
      {"Slip Summary by Client", 1.6, false, "[len({s['SL_CLIENT'] for s in t('Slip')} & " + activeClients + ")]"},
      {"Slip Summary by Timekeeper", 1.6, false, "[len({s['SL_EMPLOY'] for s in t('Slip')} & " + staff() + ")]"},
      // By number: a row a slip and no group lines.
      {"Slip Listing by Number", 1.6, false, "[len(t('Slip'))]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const std::vector<PdfLine> lines = body(print(c.report), c.bodyTop);
    std::int64_t sum = 0, report = 0;
    std::int64_t groups = 0;
    for (const PdfLine& line : lines) {
      const std::vector<std::int64_t> amounts = amountsOf(line);
      if (line.startsWith("Report Totals:")) {
        ASSERT_EQ(amounts.size(), 1u) << line.text();
        report = amounts[0];
      } else if (c.groupTotals ? line.text().find(" Total:") != std::string::npos : !amounts.empty()) {
        sum += amounts.back();
        ++groups;
      }
    }
    EXPECT_NE(report, 0);
    EXPECT_EQ(groups, numbers(c.groups).at(0));
    EXPECT_EQ(sum, report);
  }
  // The listing by number has no group headings and no group totals.
  const std::vector<PdfLine> byNumber = body(print("Slip Listing by Number"), 1.6);
  ASSERT_FALSE(byNumber.empty());
  EXPECT_TRUE(byNumber[0].startsWith("1 ")) << byNumber[0].text();
  for (const PdfLine& line : byNumber)
    EXPECT_TRUE(line.text().find(" Total:") == std::string::npos || line.startsWith("Report Totals:")) << line.text();
}

}  // namespace
}  // namespace reports::testing
