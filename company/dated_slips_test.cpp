// The slips of a date range: exactly those from the first to the last day, of every client,
// read without walking the clients' other slips.
#include "company/dated_slips.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "company/billing/payroll_testing.h"
#include "company/catalogue.h"

namespace company {
namespace {

class DatedSlipsTest : public billing::PayrollCompanyFixture {
 protected:
  void SetUp() override {
    PayrollCompanyFixture::SetUp();
    // Three clients with a long history each outside March, one with none in it, and a slip
    // without a client; the records are not in client or date order.
    write(session.CompanyFolder, "Sample_Slip", Table::Slip, [this](TableWriter& w) {
      const auto slip = [&](const char* client, int m, int d) {
        w.number("SL_NUMBER", ++slips).text("SL_CLIENT", client).text("SL_EMPLOY", "ADAMS");
        if (m) w.date("SL_DATEBEG", year, m, d);
        w.append();
        if (m == 3) march.push_back(slips);
      };
      for (const char* client : {"BETA", "ALPHA", "DELTA"}) {
        for (int m : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12})
          for (int d : {3, 9, 17, 24}) slip(client, m, d);
        slip(client, 2, 28);  // the day before
        slip(client, 4, 1);   // the day after
        slip(client, 0, 0);   // no date
      }
      slip("ALPHA", 3, 31);  // the last day
      slip("BETA", 3, 1);    // the first day
      slip("", 3, 15);
      slip("GAMMA", 1, 5);  // nothing in March
      slip("GAMMA", 6, 5);
      slip("DELTA", 3, 16);
      slip("ALPHA", 3, 1);
      slip("BETA", 3, 31);
    });
  }
  int slips = 0;
  std::vector<int> march;  // SL_NUMBER of each slip dated in March
};

TEST_F(DatedSlipsTest, VisitsExactlyTheSlipsOfTheRangeAndReadsLittleElse) {
  qn::TQnTable table("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, table));
  // Every record a move of the walk stands on passes through the filter.
  int read = 0;
  table.SetFilterCallback([&read](qn::TQnTable&) { return ++read, true; });
  std::vector<int> visited;
  std::vector<std::string> clients;
  VisitSlipsDated(table, data::EncodeDate(year, 3, 1), data::EncodeDate(year, 3, 31), [&] {
    visited.push_back(table.FieldByName("SL_NUMBER").AsInteger());
    clients.push_back(table.FieldByName("SL_CLIENT").AsString());
  });
  std::vector<int> expected = march;
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, expected);
  EXPECT_TRUE(std::is_sorted(clients.begin(), clients.end())) << "clients in key order";
  // A few records per client (the blank one too) around its seeks, whatever its history.
  EXPECT_LE(read, static_cast<int>(march.size()) + 6 * 5) << "of " << slips << " slips";

  // A range of one day, and one that ends before it begins.
  visited.clear();
  VisitSlipsDated(table, data::EncodeDate(year, 3, 31), data::EncodeDate(year, 3, 31),
                  [&] { visited.push_back(table.FieldByName("SL_NUMBER").AsInteger()); });
  EXPECT_EQ(visited.size(), 2u);
  bool any = false;
  VisitSlipsDated(table, data::EncodeDate(year, 4, 1), data::EncodeDate(year, 3, 31), [&] { any = true; });
  EXPECT_FALSE(any);
}

}  // namespace
}  // namespace company
