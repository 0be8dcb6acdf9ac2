/*
 * Checks that the review orders take their captions from the user's terminology and that only the
 * five order columns sort. It also checks that launch mode, status text and delete refusal follow
 * the slip's status.
 */
#include "company/slip_review.h"

#include <gtest/gtest.h>

#include "company/slip_rules.h"

namespace company {
namespace {

TEST(SlipReviewTest, OrdersFollowTheUsersWordsAndOnlyTheirColumnsSort) {
  Terminology t;
  t.TermClient = "Patient";
  t.TermActivity = "Service";
  t.TermTimekeeper = "Doctor";
  const std::vector<SlipOrder> orders = SlipReviewOrders(t);
  std::vector<std::string> texts;
  for (const SlipOrder& o : orders) texts.push_back(o.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"By Slip Number", "By Patient", "By Service", "By Doctor", "By Invoice Number"}));
  struct Case {
    const char* column;
    int order;
  };
  // SL_ACTONLY is a tag, not a column, so it does not sort as a column. SL_HOURS and SL_PROJECT
  // have no order.
  for (const Case& c : {Case{"SL_NUMBER", 0}, Case{"SL_CLIENT", 1}, Case{"SL_ACT", 2}, Case{"SL_EMPLOY", 3},
                        Case{"SL_INVOICE", 4}, Case{"SL_HOURS", -1}, Case{"SL_PROJECT", -1}, Case{"SL_ACTONLY", -1}})
    EXPECT_EQ(SlipOrderOfColumn(orders, c.column), c.order) << c.column;
  // A lowercase tag still finds the activity order.
  EXPECT_EQ(SlipOrderOfTag(orders, "sl_actonly"), 2);
  EXPECT_EQ(SlipOrderOfTag(orders, "SL_CPROJ"), -1);
  EXPECT_EQ(SlipSortRefusal(t), "The only columns that can be sorted are: Slip Number, Invoice, Service, Patient and Doctor");
}

TEST(SlipReviewTest, EditingABilledSlipOnlyViewsItAndABilledSlipIsNeverDeleted) {
  struct Case {
    int status;
    int mode;
    const char* text;
    bool deletable;
  };
  // Status 5 has no name, so it shows as its number. Only status 9 opens in view mode 2 and
  // refuses deletion.
  for (const Case& c : {Case{0, 1, "Pending", true}, Case{1, 1, "On Hold", true}, Case{2, 1, "Ready to Bill", true},
                        Case{9, 2, "Billed", false}, Case{5, 1, "5", true}}) {
    Session session;
    LaunchSlipEdit(session, c.status, 1234, "BAKER");
    EXPECT_EQ(session.TimeSlipMode, c.mode) << c.status;
    EXPECT_EQ(session.TimeSlipNumber, 1234);
    EXPECT_EQ(session.TimeSlipClient, "BAKER");
    EXPECT_EQ(SlipStatusText(c.status), c.text);
    EXPECT_EQ(SlipDeleteRefusal(c.status).empty(), c.deletable) << c.status;
    // Launching a new slip in the same session must reset the values the edit launch set.
    LaunchNewSlip(session);
    EXPECT_EQ(session.TimeSlipMode, 4);
    EXPECT_EQ(session.TimeSlipNumber, 0);
    EXPECT_EQ(session.TimeSlipClient, "");
  }
  EXPECT_EQ(SlipDeleteRefusal(9), "This slip has been billed and cannot be deleted!");
  EXPECT_EQ(SlipDeleteQuestion(20417), "Are you sure you want to delete Slip Number 20417?");
}

}  // namespace
}  // namespace company
