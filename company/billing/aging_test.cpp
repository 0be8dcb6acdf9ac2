/*
 * Tests the aging rules: the column chosen at each day boundary, with and without a time of day on
 * the run date, and the column sums with a credit, a paid invoice and the past-due and total
 * figures derived from them.
 */
#include "company/billing/aging.h"

#include <gtest/gtest.h>

namespace company::billing {
namespace {

using data::Currency;

// The cases straddle each boundary: 30 is still Current and 31 is Over30, 60/61 and 90/91
// likewise, and -10 (not yet due) is Current.
TEST(AgingTest, DaysPastDueChooseTheColumn) {
  const data::TDateTime today = data::EncodeDate(2026, 3, 31);
  const struct {
    int daysPastDue;
    AgingColumn column;
  } cases[] = {
      {-10, AgingColumn::Current}, {0, AgingColumn::Current},  {30, AgingColumn::Current},
      {31, AgingColumn::Over30},   {60, AgingColumn::Over30},  {61, AgingColumn::Over60},
      {90, AgingColumn::Over60},   {91, AgingColumn::Over90},  {400, AgingColumn::Over90},
  };
  for (const auto& c : cases) {
    // Subtracting whole days from a date-only value gives a due date exactly that many days back.
    EXPECT_EQ(AgingColumnOf(today - c.daysPastDue, today), c.column) << c.daysPastDue;
    // A time of day on the run date changes nothing.
    EXPECT_EQ(AgingColumnOf(today - c.daysPastDue, today + 0.75), c.column) << c.daysPastDue;
  }
}

TEST(AgingTest, SumsLeaveOutPaidInvoicesAndKeepCredits) {
  const data::TDateTime today = data::EncodeDate(2026, 12, 13);
  AgingSums sums(today);
  sums.add(today - 5, *Currency::Parse("100.00"));
  sums.add(today - 45, *Currency::Parse("50.25"));
  sums.add(today - 45, *Currency::Parse("-20.00"));  // a credit lowers its column
  sums.add(today - 75, Currency());                  // paid: no effect
  sums.add(today - 120, *Currency::Parse("10.10"));
  EXPECT_EQ(sums.column(AgingColumn::Current), *Currency::Parse("100.00"));
  // The two 45-day entries give 50.25 - 20.00 = 30.25.
  EXPECT_EQ(sums.column(AgingColumn::Over30), *Currency::Parse("30.25"));
  // The only 75-day entry was the paid one, which add skips, so this column stays zero.
  EXPECT_EQ(sums.column(AgingColumn::Over60), Currency());
  EXPECT_EQ(sums.column(AgingColumn::Over90), *Currency::Parse("10.10"));
  // Past due is 30.25 + 0 + 10.10 = 40.35, and the total adds the current 100.00 to give 140.35.
  EXPECT_EQ(sums.pastDue(), *Currency::Parse("40.35"));
  EXPECT_EQ(sums.total(), *Currency::Parse("140.35"));
}

}  // namespace
}  // namespace company::billing
