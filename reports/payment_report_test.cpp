// The payment report over a client's few payments: only those of the date range, each
// application under its payment, an empty line after a payment's applications and none
// after a payment without any.
#include <QComboBox>
#include <QLineEdit>

#include "company/layouts.h"
#include "company/table_writer.h"
#include "reports/report_pdf_testing.h"

namespace reports::testing {
namespace {

class PaymentReportTest : public ReportPdfFixture {
 protected:
  void SetUp() override {
    ReportPdfFixture::SetUp();
    if (IsSkipped()) return;
    {
      company::TableWriter t(session.CompanyFolder, "Sample_PaymentH.dbf",
                             company::Layout(company::Table::PaymentH));
      const struct {
        int unique, month, day;
        double amount;
      } payments[] = {{1, 4, 1, 100}, {2, 5, 1, 25}, {3, 1, 15, 999}};
      for (const auto& p : payments) {
        t.number("PMT_UNIQUE", p.unique).text("PMT_CLIENT", "CAFEJOSE");
        t.text("PMT_CHECK", "CHK" + std::to_string(p.unique));
        t.text("PMT_DESC", "Payment").date("PMT_DATE", 2025, p.month, p.day).number("PMT_AMOUNT", p.amount);
        t.append();
      }
      t.buildIndex();
    }
    company::TableWriter t(session.CompanyFolder, "Sample_PaymentD.dbf", company::Layout(company::Table::PaymentD));
    for (const auto& [unique, invoice, amount] : std::vector<std::tuple<int, int, double>>{{1, 3, 60}, {1, 4, 40}}) {
      t.number("UNIQUE", unique).number("INVNUM", invoice).number("AMTPOSTED", amount);
      t.append();
    }
    t.buildIndex();
  }
};

TEST_F(PaymentReportTest, PaymentsOfTheRangeWithTheirApplications) {
  const std::vector<PdfLine> lines = body(print("Payment Report",
                                                [](TFrmRptOptions& o) {
                                                  o.CmBxDateRange->setCurrentText("Custom");
                                                  o.DateSelect1->setText("03/01/25");
                                                  o.DateSelect2->setText("12/31/25");
                                                }),
                                          1.8);
  std::vector<std::string> texts;
  for (const PdfLine& l : lines) texts.push_back(l.text());
  const std::vector<std::string> expected = {
      "Café José",
      "CHK1 04/01/2025 Payment $100.00 $0.00 $0.00 $100.00",
      "Invoice #3 $60.00",
      "Invoice #4 $40.00",
      "CHK2 05/01/2025 Payment $25.00 $0.00 $0.00 $25.00",
      "Café José Total: $125.00",
      "Report Totals: $125.00",
  };
  ASSERT_EQ(texts, expected);
  // In lines of the body: the applications follow their payment; one empty line after them;
  // none after the payment applied to nothing, whose row the client's total follows after
  // the one empty line before every total.
  const double line = lines[2].top - lines[1].top;
  EXPECT_NEAR(lines[3].top - lines[2].top, line, 0.01);
  EXPECT_NEAR(lines[4].top - lines[3].top, 2 * line, 0.01);
  EXPECT_NEAR(lines[5].top - lines[4].top, 2 * line, 0.01);
  EXPECT_NEAR(lines[2].words[0].xMin, lines[4].words[2].xMin, 0.001) << "Invoice # in the Description column";
}

}  // namespace
}  // namespace reports::testing
