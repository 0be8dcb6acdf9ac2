#include "company/number_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "company/catalogue_testing.h"

namespace company {
namespace {

// Slip numbers on both sides of the powers of ten where a number's shortest text turns to
// an exponent ("1e+05"), each slip billed on an invoice of the same number.
constexpr std::int64_t kSlipNumbers[] = {1, 2, 3, 10, 99999, 100000, 100001, 110000, 123456, 200000, 1000000, 1100000};

class NumberSearchTest : public CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    ASSERT_TRUE(OpenSlipTable(session, slips));
    for (const std::int64_t number : kSlipNumbers)
      for (int copy = 0; copy < 2; ++copy) {
        slips.Append();
        slips.FieldByName("SL_NUMBER").SetAsFloat(static_cast<double>(copy == 0 ? number : number + 5000000));
        slips.FieldByName("SL_CLIENT").SetAsString("ANDERSON");
        slips.FieldByName("SL_INVOICE").SetAsFloat(static_cast<double>(number));
        slips.Post();
      }
    slips.SetIndexName("SL_NUMBER");
  }
  qn::TQnTable slips{"TblSlip"};
};

// The look-up the slip window opens a slip with.
TEST_F(NumberSearchTest, EverySlipIsFoundAsItself) {
  for (const std::int64_t number : kSlipNumbers) {
    bool found = false;
    EXPECT_NO_THROW(found = FindNumber(slips, "SL_NUMBER", number, "slip")) << number;
    EXPECT_TRUE(found) << number;
    EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), static_cast<double>(number));
  }
}

// A number no slip holds is missing or refused by name, never another slip.
TEST_F(NumberSearchTest, ANumberNoSlipHoldsIsNeverAnotherSlip) {
  for (const std::int64_t number : {0, 4, 300000, 3000000, 99998}) {
    try {
      EXPECT_FALSE(FindNumber(slips, "SL_NUMBER", number, "slip")) << number;
    } catch (const NumberMismatch& mismatch) {
      EXPECT_NE(std::string(mismatch.what()).find("Slip " + std::to_string(number) + " could not be found"), std::string::npos)
          << mismatch.what();
    }
  }
}

TEST_F(NumberSearchTest, ARecordHoldingAnotherNumberIsRefusedNamingBoth) {
  slips.First();
  try {
    RequireNumber(slips, "SL_NUMBER", 100000, "slip");
    FAIL() << "no refusal";
  } catch (const NumberMismatch& mismatch) {
    EXPECT_STREQ(mismatch.what(), "Slip 100000 could not be found: the search for it found slip 1.");
  }
  EXPECT_NO_THROW(RequireNumber(slips, "SL_NUMBER", 1, "slip"));
}

// The walk over one number visits its records and none of a neighbour's.
TEST_F(NumberSearchTest, AWalkVisitsExactlyTheRecordsOfItsNumber) {
  slips.SetIndexName("SL_INVOICE");
  for (const std::int64_t number : kSlipNumbers) {
    std::vector<double> visited;
    EXPECT_NO_THROW(ForEachWithNumber(slips, "SL_INVOICE", number, "invoice", [&] {
      visited.push_back(slips.FieldByName("SL_NUMBER").AsFloat());
    })) << number;
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<double>{static_cast<double>(number), static_cast<double>(number + 5000000)})) << number;
  }
}

// The large company of the benchmarks is too slow to write for every test run: this check
// runs on one written before, named by CORRINDEL_LARGE_COMPANY (its folder; prefix
// "LargeCompany").
class LargeCompanyNumberSearch : public CatalogueFixture {};

TEST_F(LargeCompanyNumberSearch, SlipsAcrossPowersOfTenAreFoundAsThemselves) {
  const char* folder = std::getenv("CORRINDEL_LARGE_COMPANY");
  if (folder == nullptr) GTEST_SKIP() << "CORRINDEL_LARGE_COMPANY names no large company";
  Session session;
  session.CompanyFolder = folder;
  session.CompanyPrefix = "LargeCompany";
  qn::TQnTable slips("TblSlip");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  slips.SetIndexName("SL_NUMBER");
  for (const std::int64_t number : {99999, 100000, 100001, 200000, 500000, 999999, 1000000}) {
    bool found = false;
    EXPECT_NO_THROW(found = FindNumber(slips, "SL_NUMBER", number, "slip")) << number;
    EXPECT_TRUE(found) << number;
    EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), static_cast<double>(number));
  }
}

}  // namespace
}  // namespace company
