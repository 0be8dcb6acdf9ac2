// Statements of the sample company run through each shipped statement form to PDF and read
// back by poppler: the aging columns, the totals, the invoices and the past-due message.
#include "billing/statement_data.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

#include "billing/statement_testing.h"
#include "platform/data/number_format.h"
#include "report/forms/form_file.h"
#include "report/forms/form_runner.h"
#include "report/paged_output.h"
#include "report/testing/tools.h"

namespace billing {
namespace {

using company::billing::ClientCriteria;
using report::testing::Quote;

// Turns plain decimal text into the text FormatMoney gives, so the expected amounts match however
// money is formatted.
std::string Money(const char* amount) { return data::FormatMoney(*data::Currency::Parse(amount)); }

class StatementDataTest : public StatementFixture {
 protected:
  // Runs the form with the module for the criteria and writes the PDF; its pages' text.
  std::vector<std::string> Print(const std::string& form, const ClientCriteria& criteria) {
    TDMStatement module(session, today);
    // A failed open is recorded, but the run goes on, so the later checks still report.
    EXPECT_TRUE(module.OpenTables(false));
    // No labels are queued, so running the test writes no label records.
    module.StartRun(criteria, false);
    const std::string file = session.InstalledFolder / ("Forms/" + form + ".stm");
    report::forms::FormRunner runner(report::forms::ReadFormFile(file), file);
    for (const auto& [name, connection] : module.Connections()) runner.AddConnection(name, *connection);
    for (const auto& [name, value] : module.Parameters()) runner.SetParameter(name, value);
    const auto document = runner.RunToDocument();
    // When there is no document, there are no pages, and the callers' page-count checks catch
    // that.
    if (!document) return {};
    const std::string pdf = dir.file(form + ".pdf");
    report::WritePdf(QString::fromStdString(pdf), *document);
    std::vector<std::string> pages;
    // Each page is extracted on its own so that callers can count pages. -layout keeps each row's
    // columns on one line, so the patterns can match across them.
    for (int page = 1; page <= static_cast<int>(document->pages.size()); ++page) {
      int exit = 0;
      pages.push_back(report::testing::Run("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                               std::to_string(page) + " " + Quote(pdf) + " -",
                                           exit));
      EXPECT_EQ(exit, 0);
    }
    return pages;
  }
};

TEST_F(StatementDataTest, EachShippedFormPrintsTheAgedStatement) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  for (const char* form : {"Statement on Blank Paper", "Statement on Multi-Purpose Form", "Statement on Company Letterhead"}) {
    SCOPED_TRACE(form);
    // The criteria are client ids ZZSTATE to ZZSTATE and cycles 1 to 10, with no inactive clients
    // and not past due only.
    const std::vector<std::string> pages = Print(form, {"ZZSTATE", "ZZSTATE", 1, 10, false, false});
    ASSERT_EQ(pages.size(), 1u);
    const std::string& text = pages[0];
    // The columns in order, then the total due.
    const QString aging = QRegularExpression::escape(QString::fromStdString(Money("100.00"))) + "\\s+" +
                          QRegularExpression::escape(QString::fromStdString(Money("200.00"))) + "\\s+" +
                          QRegularExpression::escape(QString::fromStdString(Money("300.00"))) + "\\s+" +
                          QRegularExpression::escape(QString::fromStdString(Money("400.00"))) + "\\s+" +
                          QRegularExpression::escape(QString::fromStdString(Money("1000.00")));
    EXPECT_TRUE(QRegularExpression(aging).match(QString::fromStdString(text)).hasMatch()) << text;
    for (const char* expected : {"Zeta Statement Co", "9 Test Road", "Floor 2", "Peoria IL 61602", "9001", "9002", "9003",
                                 "9004", "Your account is past due. Please remit payment promptly."})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("9005"), std::string::npos) << "a paid invoice is not listed";
    // The payments made on the part-paid invoice, beside its unpaid amount.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(QString::fromStdString(Money("50.00"))) + "\\s+" +
                                   QRegularExpression::escape(QString::fromStdString(Money("200.00"))))
                    .match(QString::fromStdString(text))
                    .hasMatch());
  }
}

TEST_F(StatementDataTest, EveryActiveClientWithAnOpenBalanceGetsOneStatement) {
  if (!report::testing::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  // Who should, as Debian's reader of the tables sees it.
  const std::string wanted = dbfread(
      "sorted(c['NUMBER'] for c in t('Client') if c['ACTIVE'] == 'Y' and "
      "round(sum(i['INV_UTOTAL'] for i in t('Invoice') if i['INV_CLIENT'] == c['NUMBER']), 2) != 0)");
  const std::vector<std::string> pages = Print("Statement on Blank Paper", {"A", "ZZZZ", 1, 10, false, false});
  std::string printed;
  std::set<std::string> ids;
  for (const std::string& page : pages) {
    // The account id printed on each page identifies the client that page belongs to.
    const auto match = QRegularExpression("Account\\s+(\\S+)").match(QString::fromStdString(page));
    ASSERT_TRUE(match.hasMatch()) << page;
    ids.insert(match.captured(1).toStdString());
  }
  // Iterating the set gives the ids in sorted order, one per line, to compare with the reader's
  // sorted list.
  for (const std::string& id : ids) printed += id + "\n";
  // Because the ids are kept in a set, equal counts mean that no client got two pages.
  EXPECT_EQ(pages.size(), ids.size()) << "one page per client";
  EXPECT_EQ(printed, wanted);
  EXPECT_GT(ids.size(), 3u);

  // Past due only: the sample's recent invoices are current on this day.
  const std::vector<std::string> pastDue = Print("Statement on Blank Paper", {"A", "ZZZZ", 1, 10, false, true});
  // Past-due-only runs over the same range and can only drop clients, so it never prints more
  // pages.
  EXPECT_LE(pastDue.size(), pages.size());
  for (const std::string& page : pastDue)
    EXPECT_NE(page.find("Your account is past due."), std::string::npos) << page;
}

}  // namespace
}  // namespace billing
