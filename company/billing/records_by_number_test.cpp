#include "company/billing/records_by_number.h"

#include <gtest/gtest.h>

#include <vector>

#include "company/catalogue.h"
#include "company/sample_company_testing.h"

namespace company::billing {
namespace {

class RecordsByNumberTest : public SampleCompanyFixture {};

// Records read by number out of order, in a shared table that has an index order, are the
// records a walk in record order finds, their deletion marks included; a number past the
// end is refused; once the reads end the table moves on from the last one read.
TEST_F(RecordsByNumberTest, ReadsTheRecordsTheirNumbersNameAndLeavesTheTableInStep) {
  qn::TQnTable slips("TblSlips");
  ASSERT_TRUE(OpenSlipTable(session, slips));
  slips.SetIndexName("");
  slips.HideDeletedRecs = false;
  std::vector<double> numbers{0};  // by record
  for (slips.First(); !slips.Eof(); slips.Next()) numbers.push_back(slips.FieldByName("SL_NUMBER").AsFloat());
  const int count = static_cast<int>(numbers.size()) - 1;
  ASSERT_GE(count, 5);
  slips.SetRecNo(3);
  slips.Delete();
  slips.SetIndexName("SL_NUMBER");
  {
    RecordsByNumber records(slips);
    for (const int record : {count, 3, 1, 4}) {
      ASSERT_TRUE(records.Read(record));
      EXPECT_EQ(slips.RecNo(), record);
      EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), numbers[static_cast<std::size_t>(record)]) << record;
      EXPECT_EQ(slips.RecordDeleted(), record == 3) << record;
    }
    EXPECT_FALSE(records.Read(count + 1));
    EXPECT_FALSE(records.Read(0));
  }
  slips.SetIndexName("");
  slips.SetRecNo(4);
  {
    RecordsByNumber records(slips);
    ASSERT_TRUE(records.Read(2));
  }
  EXPECT_EQ(slips.RecNo(), 2);
  slips.Next();
  EXPECT_EQ(slips.RecNo(), 3);
  EXPECT_EQ(slips.FieldByName("SL_NUMBER").AsFloat(), numbers[3]);
}

}  // namespace
}  // namespace company::billing
