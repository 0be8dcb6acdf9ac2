/*
 * Tests the label queue against the company fixture's Client and Labels tables: the address
 * format, and that queuing a client twice neither adds a row nor refreshes the one already there.
 */
#include "company/label_queue.h"

#include "company/catalogue_testing.h"
#include "tests/testing.h"

namespace company {
namespace {

class LabelQueueTest : public CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    ASSERT_TRUE(OpenClientTable(session, client));
    ASSERT_TRUE(OpenLabelsTable(session, labels));
  }
  void setClient(const std::string& id, const std::string& street2) {
    // Edits the client with this NUMBER when it exists and appends it otherwise, so a test can
    // change an address and queue the same client again.
    if (client.Locate("NUMBER", {id}, {})) client.Edit(); else client.Append();
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
             {"NUMBER", id}, {"NAME", "Name of " + id}, {"CONTACT", "Ann Lee"}, {"SADD", "1 Main St"},
             {"SADD2", street2}, {"SCITY", "Springfield"}, {"SSTATE", "IL"}, {"SZIP", "62701"}})
      client.FieldByName(field).SetAsString(value);
    client.Post();
  }
  qn::TQnTable client{"TblClient"}, labels{"TblLabels"};
};

TEST_F(LabelQueueTest, AddressesJoinTheirLinesWithALineFeed) {
  setClient("A", "");
  EXPECT_EQ(LabelAddress(client), "1 Main St\nSpringfield, IL  62701");
  setClient("B", "Suite 4");
  EXPECT_EQ(LabelAddress(client), "1 Main St\nSuite 4\nSpringfield, IL  62701");
  client.Edit();
  client.FieldByName("SADD").SetAsString("");
  // The edit is not posted: LabelAddress reads the record being edited, and Cancel then restores
  // it.
  EXPECT_EQ(LabelAddress(client), "\nSuite 4\nSpringfield, IL  62701") << "the first line stays, empty";
  client.Cancel();
}

TEST_F(LabelQueueTest, AClientIsQueuedOnceAndItsRowIsNotChangedAgain) {
  setClient("A", "Suite 4");
  EXPECT_EQ(QueueClientLabel(labels, client), "Name of A");
  // Clearing INCLUDE by hand lets the second queuing show that an existing row's mark is left
  // alone.
  labels.Edit();
  labels.FieldByName("INCLUDE").SetAsBoolean(false);
  labels.Post();
  // Re-queuing A after its SADD2 changes must return the same name without touching the stored
  // address.
  setClient("A", "Floor 9");  // the address changes after queuing
  EXPECT_EQ(QueueClientLabel(labels, client), "Name of A");
  setClient("B", "");
  QueueClientLabel(labels, client);
  labels.Close();

  // dbfread reads a dBase IV memo's length with its 8-byte header counted as text: what
  // follows a memo inside its block shows as NULs at its end.
  std::string rows = testing_support::dbfread((company / "Acme_Labels.dbf").string());
  // Each escape is four characters, and dropping them all compares the rows without the padding
  // that follows a memo inside its block.
  for (std::size_t at; (at = rows.find("\\x00")) != std::string::npos;) rows.erase(at, 4);
  // Row A keeps its Suite 4 address and INCLUDE False from before the second queuing; row B,
  // queued fresh, has INCLUDE True.
  EXPECT_EQ(rows,
            "'A'|'Ann Lee'|'Name of A'|'1 Main St\\nSuite 4\\nSpringfield, IL  62701'|''|''|''|False|0.0|False\n"
            "'B'|'Ann Lee'|'Name of B'|'1 Main St\\nSpringfield, IL  62701'|''|''|''|False|0.0|True\n");
}

}  // namespace
}  // namespace company
