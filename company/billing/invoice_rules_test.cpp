/*
 * Checks the rules that need no table, one case table per rule, each walked in a loop that streams
 * the failing input into the message: due dates from a client's terms, per cent tax rounded to
 * cents, Y/T truth reading, the detail-order lists with and without separate invoices, summary
 * captions and the ten-year reach of empty date pickers.
 */
#include "company/billing/invoice_rules.h"

#include <gtest/gtest.h>

namespace company::billing {
namespace {

using data::Currency;

Currency money(const char* text) { return *Currency::Parse(text); }

TEST(InvoiceRulesTest, DueDatesFollowTheTrailingNumberOfTheTerms) {
  // Due dates are compared as today plus whole days, so each case only lists its day count.
  const data::TDateTime today = data::EncodeDate(2026, 12, 13);
  const struct {
    const char* terms;
    int days;
  } cases[] = {{"DUE ON RECEIPT", 0}, {"Due on Receipt", 0}, {"  due ON receipt ", 0}, {"NET 15", 15}, {"Net 30  ", 30},
               {"NET 7", 7},           {"NET 120", 120},      {"", 0},                  {"NET", 0},    {"30 days", 0},
               {"2/10 NET 45", 45}};
  // Only the number the trimmed terms end with counts: "2/10 NET 45" gives 45, while "30 days"
  // gives 0 because its number is not at the end.
  for (const auto& c : cases) EXPECT_EQ(DueDate(c.terms, today), today + c.days) << c.terms;
}

TEST(InvoiceRulesTest, SlipTaxIsRoundedToCentsHalfAwayFromZero) {
  const struct {
    const char *amount, *rate, *tax;
  } cases[] = {{"10.10", "5.5", "0.56"},  // 0.5555
               {"20.20", "5.5", "1.11"},  // 1.111
               {"100.00", "8.25", "8.25"}, {"10.00", "0.05", "0.01"},  // 0.005: half goes up
               {"-10.10", "5.5", "-0.56"}, {"-10.00", "0.05", "-0.01"}, {"123.45", "0", "0.00"},
               {"99999999.99", "9.99", "9990000.00"}};  // 9989999.999001
  // Amount, rate and expected tax are all parsed as Currency, so 10.10 at 5.5 (0.5555) must come
  // back as exactly 0.56.
  for (const auto& c : cases) EXPECT_EQ(SlipTax(money(c.amount), money(c.rate)), money(c.tax)) << c.amount << " " << c.rate;
}

TEST(InvoiceRulesTest, TaxableReadsYesOrTrueInAnyCase) {
  // Only the first character decides, so "Yes" and "TRUE" read true while " Y", with its leading
  // space, and the empty text read false.
  for (const char* yes : {"Y", "y", "T", "t", "Yes", "TRUE"}) EXPECT_TRUE(ReadsTrue(yes)) << yes;
  for (const char* no : {"N", "F", "", " Y", "X"}) EXPECT_FALSE(ReadsTrue(no)) << no;
}

TEST(InvoiceRulesTest, DetailOrdersAndTheirCodesFollowSeparateInvoices) {
  // The captions below take their words from these terms: Case stands for the project and Task for
  // the activity.
  const Terminology terms{"Matter", "Matters", "Task", "Tasks", "Case", "Cases", "Lawyer", "Lawyers"};
  const struct {
    bool perProject;
    std::vector<DetailOrder> orders;
  } cases[] = {
      {false,
       {{"Order Slip Detail by Case + Task", 1, ""},
        {"Order Slip Detail by Case", 2, "Summarize by Case"},
        {"Order Slip Detail by Task", 3, "Summarize by Task"},
        {"Order Slip Detail by Slip Number", 4, ""},
        {"Order Slip Detail by Date", 5, "Summarize by Date"}}},
      {true,
       {{"Order Slip Detail by Task", 1, "Summarize by Task"},
        {"Order Slip Detail by Slip Number", 2, ""},
        {"Order Slip Detail by Date", 6, "Summarize by Date"}}},
  };
  for (const auto& c : cases) {
    const std::vector<DetailOrder> orders = DetailOrders(terms, c.perProject);
    // ASSERT ends the case on a size mismatch, so the indexed loop never reads past either vector.
    ASSERT_EQ(orders.size(), c.orders.size()) << c.perProject;
    for (std::size_t i = 0; i < orders.size(); ++i) {
      EXPECT_EQ(orders[i].text, c.orders[i].text);
      EXPECT_EQ(orders[i].code, c.orders[i].code) << orders[i].text;
      EXPECT_EQ(orders[i].summarize, c.orders[i].summarize) << orders[i].text;
    }
    // Every order a separate-invoice run may use keeps one project's slips together.
    if (c.perProject) {
      // Each code offered with separate invoices must sort by project after the client.
      for (const DetailOrder& order : orders) EXPECT_TRUE(OrderKeyOf(order.code).project) << order.text;
    }
  }
  // The stored order is an item index: 2 means another order once separate invoices are on,
  // and toggling keeps the chosen text where it still exists.
  EXPECT_EQ(DetailOrders(terms, false)[2].text, "Order Slip Detail by Task");
  // Index 2 names a different order in each list, so a stored index alone cannot carry the choice
  // across the toggle.
  EXPECT_EQ(DetailOrders(terms, true)[2].text, "Order Slip Detail by Date");
  EXPECT_EQ(DetailOrderIndex(DetailOrders(terms, true), "Order Slip Detail by Date"), 2);
  // A text missing from the list falls back to index 0.
  EXPECT_EQ(DetailOrderIndex(DetailOrders(terms, true), "Order Slip Detail by Case"), 0);
}

TEST(InvoiceRulesTest, SummaryRowsNameTheirKey) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{1, "Total Billings for AUDIT"}, {2, "Total Billings for YE26"}, {3, "Total Billings for AUDIT"},
               {5, "Total Billings for 12/01/2026"}, {6, "Total Billings for 12/01/2026"}};
  // Codes 1 and 3 name the activity, code 2 the project, and codes 5 and 6 the date.
  for (const auto& c : cases) EXPECT_EQ(SummaryText(c.code, "YE26", "AUDIT", "12/01/2026"), c.text) << c.code;
}

TEST(InvoiceRulesTest, EmptyDatePickersReachTenYears) {
  const data::TDateTime today = data::EncodeDate(2026, 12, 13), picked = data::EncodeDate(2026, 1, 1);
  // A zero date is the empty picker; 3650 days is the ten years either side of today.
  EXPECT_EQ(RangeBegin(0, today), today - 3650);
  EXPECT_EQ(RangeEnd(0, today), today + 3650);
  EXPECT_EQ(RangeBegin(picked, today), picked);
  EXPECT_EQ(RangeEnd(picked, today), picked);
}

}  // namespace
}  // namespace company::billing
