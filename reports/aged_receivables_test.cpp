// The aged receivables report over a few open invoices: a client whose invoices net to
// nothing gets no total, its ID ends its own line in the summary, and its fund balance stays
// out of the report's.
#include "company/helpers.h"
#include "company/layouts.h"
#include "company/table_writer.h"
#include "reports/report_pdf_testing.h"

namespace reports::testing {
namespace {

class AgedReportTest : public ReportPdfFixture {
 protected:
  void SetUp() override {
    ReportPdfFixture::SetUp();
    if (IsSkipped()) return;
    // Due dates relative to the day of the run: aging follows it.
    const data::TDateTime today = company::CurrentDate();
    const struct {
      const char* client;
      int number, daysPastDue;
      double unpaid;
    } invoices[] = {{"BRIGHTSIDE", 1, 70, 0.04}, {"BRIGHTSIDE", 2, 5, -0.03}, {"CAFEJOSE", 3, 45, 100},
                    {"CAFEJOSE", 4, 0, 0}, {"CAFEJOSE", 5, 100, -20.5}};
    company::TableWriter t(session.CompanyFolder, "Sample_Invoice.dbf", company::Layout(company::Table::Invoice));
    for (const auto& i : invoices) {
      int y = 0, m = 0, d = 0;
      data::DecodeDate(today - i.daysPastDue, y, m, d);
      t.text("INV_CLIENT", i.client).number("INV_NUMBER", i.number).date("INV_DUE", y, m, d).date("INV_DATE", y, m, d);
      t.number("INV_UTOTAL", i.unpaid);
      t.append();
    }
    t.buildIndex();
  }
  std::vector<std::string> texts(const std::string& report, double top) {
    std::vector<std::string> result;
    for (const PdfLine& l : body(print(report), top)) result.push_back(l.text());
    return result;
  }
};

TEST_F(AgedReportTest, AClientNettingToNothingHasNoTotalAndItsFundStaysOut) {
  // The sample's CAFEJOSE holds 500.00 in its fund, BRIGHTSIDE nothing.
  EXPECT_EQ(dbfread("[c['FUNDBAL'] for c in t('Client') if c['NUMBER'] in ('BRIGHTSIDE', 'CAFEJOSE')]"),
            "0.0\n500.0\n");
  const std::vector<std::string> summary = texts("Aged Receivables Report - Summary", 1.6);
  const std::vector<std::string> expectedSummary = {
      "BRIGHTSIDE",
      "CAFEJOSE $0.00 $100.00 $0.00 ($20.50) $79.50 $500.00",
      "Report Totals: ($0.03) $100.00 $0.04 ($20.50) $79.51 $500.00",
  };
  EXPECT_EQ(summary, expectedSummary);

  const std::vector<std::string> detailed = texts("Aged Receivables Report - Detailed", 1.8);
  const auto has = [&](const std::string& text) {
    return std::find(detailed.begin(), detailed.end(), text) != detailed.end();
  };
  EXPECT_FALSE(std::any_of(detailed.begin(), detailed.end(),
                           [](const std::string& l) { return l.rfind("BRIGHTSIDE Total:", 0) == 0; }));
  EXPECT_TRUE(has("CAFEJOSE Total: $0.00 $100.00 $0.00 ($20.50) $79.50 $500.00"));
  EXPECT_TRUE(has("Report Totals: ($0.03) $100.00 $0.04 ($20.50) $79.51 $500.00"));
  // The paid invoice 4 is not listed; the credit 5 is, in its column.
  EXPECT_FALSE(
      std::any_of(detailed.begin(), detailed.end(), [](const std::string& l) { return l.rfind("4 ", 0) == 0; }));
  EXPECT_TRUE(std::any_of(detailed.begin(), detailed.end(), [](const std::string& l) {
    return l.rfind("5 ", 0) == 0 && l.find("$0.00 $0.00 $0.00 ($20.50) ($20.50)") != std::string::npos;
  }));
}

}  // namespace
}  // namespace reports::testing
