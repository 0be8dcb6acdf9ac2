/*
 * Tests the statement rules: the address block and range check on their own, then client aging,
 * the row filter's verdicts and label queuing against clients and invoices the fixture adds to the
 * sample company's tables. Invoice due dates are set as days before a fixed `today`, so each aging
 * bucket edge can be hit exactly. A run is simulated by building one ClientRowFilter and calling
 * accept on each client row, with aging passed as a lambda over the Invoice table.
 */
#include "company/billing/statement_rules.h"

#include <gtest/gtest.h>

#include "company/helpers.h"
#include "company/sample_company_testing.h"

namespace company::billing {
namespace {

using data::Currency;

// Dereferences the parse result unchecked, so only well-formed amounts are passed here.
Currency Money(const char* text) { return *Currency::Parse(text); }

TEST(StatementAddressTest, TheSecondStreetLineMovesTheCityLineDown) {
  // The trailing blanks of the street and ZIP are trimmed away.
  EXPECT_EQ(MakeAddressLines("250 Lakeshore Drive ", "Suite 400", "Chicago", "IL", "60611 "),
            (AddressLines{"250 Lakeshore Drive", "Suite 400", "Chicago IL 60611"}));
  // A second street line of blanks counts as empty once trimmed, so the city line moves up and the
  // third line is empty.
  EXPECT_EQ(MakeAddressLines("12 Elm St", "   ", "Boise", "ID", "83702"), (AddressLines{"12 Elm St", "Boise ID 83702", ""}));
}

TEST(StatementRangeTest, StatementsCompareUpperCasedLettersAsTyped) {
  // For "acme".."ACME" both IDs upper-case to ACME, so statements pass, but as typed 'a' sorts
  // after 'A', so letters fail; "B".."a" is the reverse, since 'B' sorts before 'a' as typed.
  const struct {
    const char *first, *last;
    bool statements, letters;
  } cases[] = {
      {"ACME", "ZETA", true, true},   {"ZETA", "ACME", false, false}, {"acme", "ACME", true, false},
      {"B", "a", false, true},        {"same", "same", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RangeInOrder(ClientRun::Statements, c.first, c.last), c.statements) << c.first << ".." << c.last;
    EXPECT_EQ(RangeInOrder(ClientRun::Letters, c.first, c.last), c.letters) << c.first << ".." << c.last;
  }
}

// Clients and invoices of our own in the sample company's tables.
class StatementRulesTest : public SampleCompanyFixture {
 protected:
  void SetUp() override {
    SampleCompanyFixture::SetUp();
    ASSERT_TRUE(OpenClientTable(session, clients));
    ASSERT_TRUE(OpenInvoiceTable(session, invoices));
    ASSERT_TRUE(OpenLabelsTable(session, labels));
    // The NUMBER order is what lets goTo find a client by its ID with FindKey.
    clients.SetIndexName("NUMBER");
  }
  void addClient(const std::string& id, int cycle = 1, const char* active = "Y") {
    clients.Append();
    clients.FieldByName("NUMBER").SetAsString(id);
    clients.FieldByName("NAME").SetAsString(id + " Ltd");
    clients.FieldByName("SADD").SetAsString("1 Main St");
    clients.FieldByName("SCITY").SetAsString("Springfield");
    clients.FieldByName("SSTATE").SetAsString("IL");
    clients.FieldByName("SZIP").SetAsString("62701");
    clients.FieldByName("CYCLE").SetAsInteger(cycle);
    clients.FieldByName("ACTIVE").SetAsString(active);
    clients.Post();
  }
  void addInvoice(const std::string& client, int daysPastDue, const char* unpaid) {
    invoices.Append();
    invoices.FieldByName("INV_CLIENT").SetAsString(client);
    invoices.FieldByName("INV_NUMBER").SetAsInteger(nextInvoice++);
    // A negative daysPastDue gives a due date after `today`: an invoice not yet due.
    invoices.FieldByName("INV_DUE").SetAsDateTime(today - daysPastDue);
    invoices.FieldByName("INV_OTOTAL").SetAsCurrency(Money("500.00"));
    invoices.FieldByName("INV_UTOTAL").SetAsCurrency(Money(unpaid));
    invoices.Post();
  }
  void goTo(const std::string& id) { ASSERT_TRUE(clients.FindKey(clients.KeyOf({{"NUMBER", id}}))) << id; }

  const data::TDateTime today = data::EncodeDate(2026, 3, 31);
  int nextInvoice = 90001;
  qn::TQnTable clients{"TblClient"}, invoices{"TblInvoiceTemp"}, labels{"TblLabels"};
};

TEST_F(StatementRulesTest, InvoicesAgeByDaysPastDueAndOnlyTheClientsOwnCount) {
  addClient("AGE");
  addClient("AGE2");
  const struct {
    int daysPastDue;
    const char* unpaid;
  } open[] = {{30, "1.00"}, {31, "2.00"}, {60, "4.00"}, {61, "8.00"}, {90, "16.00"}, {91, "32.00"}, {-5, "64.00"}};
  for (const auto& i : open) addInvoice("AGE", i.daysPastDue, i.unpaid);
  // An invoice with nothing unpaid is neither summed nor listed in `records`.
  addInvoice("AGE", 200, "0.00");    // paid
  // AGE2 shares the prefix AGE, yet neither of its invoices may reach the sums of AGE.
  addInvoice("AGE2", 10, "1000.00");  // another client whose ID starts the same
  addInvoice("AGE2", 100, "2000.00");

  std::vector<int> records;
  const AgingSums sums = AgeClient(invoices, "AGE", today, &records);
  // The records of the client's unpaid invoices, in the tag's order: what its statement lists.
  std::vector<std::string> listed;
  for (const int record : records) {
    invoices.SetRecNo(record);
    listed.push_back(Trim(invoices.FieldByName("INV_CLIENT").AsString()) + " " + invoices.FieldByName("INV_UTOTAL").AsCurrency().ToString(2));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"AGE 1.00", "AGE 2.00", "AGE 4.00", "AGE 8.00", "AGE 16.00", "AGE 32.00",
                                              "AGE 64.00"}));
  EXPECT_EQ(sums.column(AgingColumn::Current), Money("65.00"));
  EXPECT_EQ(sums.column(AgingColumn::Over30), Money("6.00"));
  EXPECT_EQ(sums.column(AgingColumn::Over60), Money("24.00"));
  EXPECT_EQ(sums.column(AgingColumn::Over90), Money("32.00"));
  EXPECT_EQ(sums.total(), Money("127.00"));
  records.clear();
  // A client with no invoices gives a zero total and no record numbers.
  EXPECT_EQ(AgeClient(invoices, "NOBODY", today, &records).total(), Currency());
  EXPECT_TRUE(records.empty());
}

TEST_F(StatementRulesTest, WhichClientsGetAStatementOrALetter) {
  addClient("ZCURRENT");
  addInvoice("ZCURRENT", 5, "100.00");
  addClient("ZPAID");
  addInvoice("ZPAID", 45, "0.00");
  addClient("ZCREDIT");
  addInvoice("ZCREDIT", 3, "-40.00");
  addClient("ZLATECREDIT");  // a credit past due: the past-due sum is negative
  addInvoice("ZLATECREDIT", 50, "-25.00");
  addClient("ZLATE");
  addInvoice("ZLATE", 75, "300.00");
  addClient("ZCYCLE5", 5);
  addInvoice("ZCYCLE5", 75, "300.00");
  addClient("ZINACTIVE", 1, "N");
  addInvoice("ZINACTIVE", 75, "300.00");
  addClient("zlower");
  addInvoice("zlower", 75, "300.00");

  // The range "Z".."ZZZZ" with cycles 1 to 4: ZCYCLE5 falls outside on its cycle, ZINACTIVE on its
  // flag.
  const ClientCriteria all{"Z", "ZZZZ", 1, 4, false, false};
  ClientCriteria pastDue = all;
  pastDue.pastDueOnly = true;
  ClientCriteria inactives = all;
  inactives.includeInactives = true;
  const struct {
    const char* id;
    bool statement, letter, pastDueStatement, withInactives;
  } cases[] = {
      {"ZCURRENT", true, true, false, true},   {"ZPAID", false, true, false, false},
      {"ZCREDIT", true, true, false, true},    {"ZLATECREDIT", true, true, true, true},
      {"ZLATE", true, true, true, true},       {"ZCYCLE5", false, false, false, false},
      {"ZINACTIVE", false, false, false, true}, {"zlower", false, false, false, false},  // after "ZZZZ" as typed
  };
  for (const auto& c : cases) {
    goTo(c.id);
    const auto aging = [&] { return AgeClient(invoices, c.id, today); };
    EXPECT_EQ(ClientRowFilter(ClientRun::Statements, all, nullptr).accept(clients, aging), c.statement) << c.id;
    EXPECT_EQ(ClientRowFilter(ClientRun::Letters, all, nullptr).accept(clients, aging), c.letter) << c.id;
    EXPECT_EQ(ClientRowFilter(ClientRun::Statements, pastDue, nullptr).accept(clients, aging), c.pastDueStatement) << c.id;
    EXPECT_EQ(ClientRowFilter(ClientRun::Statements, inactives, nullptr).accept(clients, aging), c.withInactives) << c.id;
    // A client its own record leaves out is not aged: a run walks every client.
    if (!c.withInactives && !c.letter) {
      bool aged = false;
      ClientRowFilter(ClientRun::Statements, all, nullptr).accept(clients, [&] {
        aged = true;
        return aging();
      });
      EXPECT_FALSE(aged) << c.id;
    }
  }
  // A range typed in lower case takes only the lower-case IDs.
  goTo("zlower");
  ClientCriteria lower = all;
  // The comma operator sets both ends of the range in one statement.
  lower.firstId = "z", lower.lastId = "zz";
  EXPECT_TRUE(ClientRowFilter(ClientRun::Letters, lower, nullptr).accept(clients, [&] { return AgeClient(invoices, "zlower", today); }));
  goTo("ZLATE");
  // "ZLATE" sorts before "z" as typed, so the lower-case range leaves it out.
  EXPECT_FALSE(ClientRowFilter(ClientRun::Letters, lower, nullptr).accept(clients, [&] { return AgeClient(invoices, "ZLATE", today); }));
}

TEST_F(StatementRulesTest, AcceptedClientsAreQueuedOnceAcrossRuns) {
  addClient("ZONE");
  addInvoice("ZONE", 40, "10.00");
  addClient("ZTWO");
  // A zero balance leaves ZTWO out of statements, so it gets no label either.
  addInvoice("ZTWO", 40, "0.00");  // no open balance: no statement, no label
  const ClientCriteria criteria{"Z", "ZZZZ", 1, 10, false, false};
  // Each run makes a new filter, so anyAccepted starts false; the second run finds ZONE queued
  // already and must not queue it again.
  for (int run = 0; run < 2; ++run) {
    ClientRowFilter filter(ClientRun::Statements, criteria, &labels);
    EXPECT_FALSE(filter.anyAccepted());
    for (clients.First(); !clients.Eof(); clients.Next())
      filter.accept(clients, [&] { return AgeClient(invoices, clients.FieldByName("NUMBER").AsString(), today); });
    EXPECT_TRUE(filter.anyAccepted());
  }
  // The Labels table is closed before its file is read directly by dbfread.
  labels.Close();
  // Line breaks in ADDRESS are shown as '/'; the single ZONE row proves one label across both runs
  // and none for ZTWO.
  EXPECT_EQ(dbfread("[r['NUMBER'] + '|' + r['ADDRESS'].replace('\\n', '/') for r in t('Labels') if r['NUMBER'].startswith('Z')]"),
            "ZONE|1 Main St/Springfield, IL  62701\n");
}

}  // namespace
}  // namespace company::billing
