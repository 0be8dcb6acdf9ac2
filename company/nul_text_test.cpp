// A client whose name a hand edit gave a NUL byte after its index was made: every save of the
// record is refused, the corrected name too, until the byte is blanked; then the index is
// made anew, and the record is corrected, saved and found.
#include "company/nul_text.h"

#include "company/catalogue_testing.h"
#include "company/index_rebuild_testing.h"
#include "company/table_writer.h"
#include "engine/storage/text.h"
#include "tests/file_bytes.h"

namespace company {
namespace {

namespace fs = std::filesystem;

class NulTextTest : public CompanyFixture {};

bool saveName(qn::TQnTable& clients, const std::string& id, const std::string& name) {
  clients.SetIndexName("NUMBER");
  if (!clients.FindKey(qn::Upper(id))) return false;
  clients.Edit();
  clients.FieldByName("NAME").SetAsString(name);
  try {
    clients.Post();
    return true;
  } catch (const qn::EQuenError&) {
    clients.Cancel();
    qn::ErrorCode = 0;
    return false;
  }
}

TEST_F(NulTextTest, ANameHoldingANulIsBlankedNamedAndThenCorrectedAndSaved) {
  {
    TableWriter clients(company, "Acme_Client.dbf", Layout(Table::Client));
    clients.text("NUMBER", "ANDERSON").text("NAME", "Anderson & Co").append();
    clients.text("NUMBER", "BAKER").text("NAME", "Baker Ltd").append();
    clients.text("NUMBER", "CARTER").text("NAME", "Carter").text("SADD", std::string("12 Elm St\0", 10)).append();
  }
  qn::TQnTable clients("TblClient");
  ASSERT_TRUE(OpenClientTable(session, clients)) << testing::PrintToString(warnings);
  clients.Close();
  ASSERT_TRUE(testing_support::PokeField(file("Client.dbf"), 2, "NAME", std::string("Baker\0Ltd", 9)));

  ASSERT_TRUE(OpenClientTable(session, clients));
  EXPECT_FALSE(saveName(clients, "BAKER", "Baker Limited")) << "the stored name makes no key";
  clients.Close();

  EXPECT_EQ(BlankNulText(file("Client.dbf")),
            (std::vector<std::string>{"record 2 of Acme_Client.dbf (NAME)", "record 3 of Acme_Client.dbf (SADD)"}));
  EXPECT_EQ(BlankNulText(file("Client.dbf")), std::vector<std::string>{}) << "nothing is left to blank";
  fs::remove(qn::ForceExt(file("Client.dbf").string(), "MDX"));  // as the repair does

  ASSERT_TRUE(OpenClientTable(session, clients)) << testing::PrintToString(warnings);
  clients.SetIndexName("NUMBER");
  ASSERT_TRUE(clients.FindKey("BAKER"));
  EXPECT_EQ(clients.FieldByName("NAME").AsString(), "Baker Ltd");
  EXPECT_TRUE(saveName(clients, "BAKER", "Baker Limited"));
  clients.SetIndexName("NAME");
  EXPECT_TRUE(clients.FindKey("BAKER LIMITED"));
  clients.Close();
  ExpectIndexEqualsARebuild(company, "Acme_Client", Layout(Table::Client), dir.path() / "rebuilt");
}

TEST_F(NulTextTest, ATableThatCannotBeTakenAloneIsRefusedWithTheEnginesError) {
  qn::TQnTable holder("TblHolder");
  ASSERT_TRUE(OpenClientTable(session, holder));
  EXPECT_THROW(BlankNulText(file("Client.dbf")), std::runtime_error);
  holder.Close();
  EXPECT_THROW(BlankNulText(file("Missing.dbf")), std::runtime_error);
}

}  // namespace
}  // namespace company
