// Payments: how amounts are applied to the rows of the work table, what a save refuses, the
// records a save writes (read back by python3-dbfread), the all-or-nothing save when an
// invoice is held elsewhere, and two processes paying at once.
#include "company/billing/payment.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "company/billing/payment_testing.h"
#include "company/helpers.h"
#include "company/user_files.h"
#include "engine/storage/locks.h"
#include "engine/storage/work_area.h"
#include "tests/file_size_limit.h"
#include "tests/testing.h"

namespace company::billing {
namespace {

using data::Currency;

class PaymentTest : public ReceivablesFixture {
 protected:
  void SetUp() override {
    ReceivablesFixture::SetUp();
    ASSERT_TRUE(OpenPaymentWorkTable(session, work, refusal));
    ASSERT_TRUE(OpenInvoiceTable(session, invoices));
  }
  void TearDown() override {
    work.Close();
    DeletePaymentWorkTable(session);
    ReceivablesFixture::TearDown();
  }
  std::string refusal;  // why a work table could not be made
  PaymentStart begin(const std::string& client = "PAYCO") {
    goToClient(client);
    return BeginPayment(clients, invoices, work);
  }
  // Stands the work table on the row of `invoice`.
  void row(long invoice) {
    for (work.First(); !work.Eof(); work.Next())
      if (work.FieldByName("INV_NUMBER").AsInteger() == invoice) return;
    FAIL() << "no row for invoice " << invoice;
  }
  // "number:amount" of every ticked row, in row order.
  std::string ticked() {
    std::string rows;
    for (work.First(); !work.Eof(); work.Next())
      if (work.FieldByName(kPayField).AsBoolean())
        rows += IntText(work.FieldByName("INV_NUMBER").AsInteger()) + ":" +
                work.FieldByName(kApplyField).AsCurrency().ToString(2) + " ";
    return rows;
  }
  std::string unpaid(long invoice) {
    qn::TQnTable t("TblInvoiceCheck");
    t.HideDeletedRecs = true;
    EXPECT_TRUE(OpenInvoiceTable(session, t));
    t.SetIndexName("INV_NUMBER");
    EXPECT_TRUE(t.FindKey(t.KeyOf({{"INV_NUMBER", IntText(invoice)}})));
    return t.FieldByName("INV_UTOTAL").AsCurrency().ToString(2);
  }
  long lastPayment() {
    qn::TQnTable t("TblPaymentHCheck");
    EXPECT_TRUE(OpenPaymentHTable(session, t));
    t.SetIndexName("PMT_UNIQUE");
    t.Last();
    return t.IsEmpty() ? 0 : t.FieldByName("PMT_UNIQUE").AsInteger();
  }
  static PaymentEntry entry(const char* check, const char* funds = "0", const char* adjustment = "0") {
    return {"CHK1", "June retainer", data::EncodeDate(2026, 6, 15), Money(check), Money(funds), Money(adjustment)};
  }

  qn::TQnTable work{"TblInvoiceWk"}, invoices{"TblInvoice"};
};

TEST_F(PaymentTest, TheWorkTableHoldsTheClientsOpenInvoicesInTheirOrder) {
  addInvoice("PAYCO", 9001, "60", "60");
  addInvoice("PAYCO", 9002, "70", "0");  // paid
  addInvoice("OTHER", 9003, "10", "10");
  addInvoice("PAYCO", 9004, "-20", "-20");  // a credit
  addInvoice("PAYCO", 9005, "70", "70");
  const PaymentStart start = begin();
  EXPECT_EQ(start.receivable, Money("110"));
  std::vector<long> rows;
  for (work.First(); !work.Eof(); work.Next()) {
    rows.push_back(work.FieldByName("INV_NUMBER").AsInteger());
    EXPECT_EQ(work.FieldByName(kApplyField).AsCurrency(), Currency());
  }
  EXPECT_EQ(rows, (std::vector<long>{9001, 9004, 9005}));
  EXPECT_EQ(clients.State(), data::DataSetState::Edit) << "the client stays locked for the transaction";
}

TEST_F(PaymentTest, AmountsAreAppliedWithinEachRowAndTheTotal) {
  addInvoice("PAYCO", 9001, "60", "60");
  addInvoice("PAYCO", 9002, "70", "70");
  addInvoice("PAYCO", 9003, "-20", "-20");
  begin();

  AutoApply(work, Money("100"));
  EXPECT_EQ(ticked(), "9001:60.00 9002:40.00 ");
  EXPECT_EQ(Unapplied(work, Money("100")), Currency());
  AutoApply(work, Money("50"));  // a lower check unticks what it no longer reaches
  EXPECT_EQ(ticked(), "9001:50.00 ");

  // Ticked credits add to what the invoices can take.
  ApplyCredits(work);
  AutoApply(work, Money("100"));
  EXPECT_EQ(ticked(), "9001:60.00 9002:60.00 9003:-20.00 ");
  EXPECT_EQ(Unapplied(work, Money("100")), Currency());

  struct Case {
    long invoice;
    const char* total;
    const char* typed;
    const char* kept;
    const char* rows;
  } cases[] = {
      {9002, "100", "10", "10.00", "9001:60.00 9002:10.00 9003:-20.00 "},
      {9002, "100", "500", "60.00", "9001:60.00 9002:60.00 9003:-20.00 "},  // all that is left
      {9002, "30", "25", "0.00", "9001:60.00 9003:-20.00 "},  // nothing is left: unticked
      {9002, "100", "-5", "0.00", "9001:60.00 9003:-20.00 "},  // never below nothing
      {9003, "100", "-5", "-5.00", "9001:60.00 9003:-5.00 "},  // part of a credit
      {9003, "100", "-90", "-20.00", "9001:60.00 9003:-20.00 "},
  };
  for (const Case& c : cases) {
    row(c.invoice);
    EXPECT_EQ(SetAmountToApply(work, Money(c.typed), Money(c.total)), Money(c.kept)) << c.typed;
    EXPECT_EQ(ticked(), c.rows) << c.typed;
  }

  row(9002);
  SetPay(work, true, Money("70"));
  EXPECT_EQ(ticked(), "9001:60.00 9002:30.00 9003:-20.00 ") << "the tick takes what the total leaves";
  row(9002);
  SetPay(work, false, Money("70"));
  EXPECT_EQ(ticked(), "9001:60.00 9003:-20.00 ");

  bool capped = false;
  EXPECT_EQ(CapFunds(Money("80"), Money("50"), capped), Money("50"));
  EXPECT_TRUE(capped);
  EXPECT_EQ(CapFunds(Money("50"), Money("50"), capped), Money("50"));
  EXPECT_FALSE(capped);
}

TEST_F(PaymentTest, ASaveIsRefusedForNegativeAmountsNothingEnteredAndTooMuchApplied) {
  addInvoice("PAYCO", 9001, "60", "60");
  addInvoice("PAYCO", 9002, "-20", "-20");
  begin();
  EXPECT_EQ(PaymentRefusal(work, entry("-1")), kNegativeAmounts);
  EXPECT_EQ(PaymentRefusal(work, entry("0", "0", "-5")), kNegativeAmounts);
  EXPECT_EQ(PaymentRefusal(work, entry("0")), kNothingEntered);
  ApplyCredits(work);
  EXPECT_EQ(PaymentRefusal(work, entry("0")), kNothingEntered) << "one credit alone applies nothing";
  row(9001);
  SetPay(work, true, Currency());
  EXPECT_EQ(PaymentRefusal(work, entry("0")), "") << "a credit against an invoice needs no money";
  AutoApply(work, Money("100"));
  EXPECT_EQ(PaymentRefusal(work, entry("30")), kOverApplied) << "the check was lowered after applying";
  EXPECT_EQ(PaymentRefusal(work, entry("100")), "");
}

// The results of the saves users make most, as an outside reader finds them.
TEST_F(PaymentTest, SavesWriteThePaymentTheFundsAndTheUnpaidAmounts) {
  struct Case {
    const char* name;
    const char* fundBalance;
    std::vector<std::pair<const char*, const char*>> invoices;  // original, unpaid
    bool credits;
    PaymentEntry entry;
    std::string unpaid;     // of the invoices afterwards
    std::string payment;    // PMT_AMOUNT, PMT_ADJ, PMT_FUND
    std::string lines;      // INVNUM offset, AMTPOSTED
    std::string funds;      // DESC, AMOUNT, POSTEDSTAT
    const char* balance;    // FUNDBAL afterwards
  } cases[] = {
      {"check on two invoices", "0", {{"60", "60"}, {"70", "70"}}, false, entry("100"), "0.00 30.00 ",
       "100.0 0.0 0.0", "[(0, 60.0), (1, 40.0)]", "[]", "0.00"},
      {"credit against an invoice", "0", {{"-20", "-20"}, {"20", "20"}}, true, entry("0"), "0.00 0.00 ",
       "0.0 0.0 0.0", "[(0, -20.0), (1, 20.0)]", "[]", "0.00"},
      {"overpayment deposited", "0", {{"60", "60"}}, false, entry("90"), "0.00 ", "90.0 0.0 -30.0",
       "[(0, 60.0)]", "[('Deposit to Funds - Ref:CHK1', 30.0, 1)]", "30.00"},
      {"funds used and a remainder deposited", "80", {{"20", "20"}}, false, entry("0", "50"), "0.00 ",
       "0.0 0.0 20.0", "[(0, 20.0)]", "[('Deposit to Funds - Ref:CHK1', 30.0, 1), ('Payment from Funds', -50.0, 1)]",
       "60.00"},
      {"no open invoices: all to funds", "10", {}, false, entry("25", "0", "5"), "", "25.0 5.0 -30.0", "[]",
       "[('Deposit to Funds - Ref:CHK1', 30.0, 1)]", "40.00"},
  };
  long firstInvoice = 9100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string client = "PAY" + IntText(firstInvoice);
    addClient(client, std::stod(c.fundBalance));
    for (std::size_t n = 0; n < c.invoices.size(); ++n)
      addInvoice(client, firstInvoice + static_cast<long>(n), c.invoices[n].first, c.invoices[n].second);
    const long before = lastPayment();
    EXPECT_EQ(begin(client).fundBalance, Money(c.fundBalance));
    if (c.credits) {
      ApplyCredits(work);
      row(firstInvoice + 1);
      SetPay(work, true, c.entry.total());
    } else {
      AutoApply(work, c.entry.total());
    }
    ASSERT_EQ(PaymentRefusal(work, c.entry), "");
    const SavedPayment saved = SavePayment(session, clients, work, c.entry);
    ASSERT_EQ(saved.refusal, "");
    EXPECT_EQ(saved.number, before + 1);
    EXPECT_EQ(clients.State(), data::DataSetState::Browse) << "the client's lock is given back";

    std::string unpaidNow;
    for (std::size_t n = 0; n < c.invoices.size(); ++n) unpaidNow += unpaid(firstInvoice + static_cast<long>(n)) + " ";
    EXPECT_EQ(unpaidNow, c.unpaid);
    const std::string id = "'" + client + "'";
    const std::string number = IntText(saved.number);
    EXPECT_EQ(dbfread("[' '.join(str(p[f]) for f in ('PMT_AMOUNT', 'PMT_ADJ', 'PMT_FUND')) for p in t('PaymentH') "
                      "if p['PMT_UNIQUE'] == " + number + "] + "
                      "[[(p['PMT_CLIENT'], p['PMT_CHECK'], p['PMT_DESC'], str(p['PMT_DATE']), p['POSTEDSTAT'], "
                      "p['PMT_TYPE'], p['STMTPRINT']) for p in t('PaymentH') if p['PMT_UNIQUE'] == " + number + "]] + "
                      "[sorted((int(d['INVNUM']) - " + IntText(firstInvoice) + ", d['AMTPOSTED']) for d in t('PaymentD') "
                      "if d['UNIQUE'] == " + number + ")] + "
                      "[[(f['DESC'], f['AMOUNT'], f['POSTEDSTAT']) for f in t('Fund') if f['CLIENT'] == " + id + "]] + "
                      "[[(str(f['DATE']), f['STMTPRINT']) for f in t('Fund') if f['CLIENT'] == " + id + "][:1]] + "
                      "['%.2f' % c['FUNDBAL'] for c in t('Client') if c['NUMBER'] == " + id + "]"),
              c.payment + "\n[(" + id + ", 'CHK1', 'June retainer', '2026-06-15', 0, 1, False)]\n" + c.lines + "\n" +
                  c.funds + "\n" + (c.funds == "[]" ? "[]" : "[('2026-06-15', False)]") + "\n" + c.balance + "\n");
    firstInvoice += 10;
  }
}

// A ticked invoice that another window holds: nothing is written, and the user is told which.
TEST_F(PaymentTest, AnInvoiceHeldElsewhereLeavesEverythingAsItWas) {
  goToClient("PAYCO");
  clients.Edit();
  clients.FieldByName("FUNDBAL").SetAsFloat(100);
  clients.Post();
  addInvoice("PAYCO", 9001, "60", "60");
  addInvoice("PAYCO", 9002, "70", "70");
  const long before = lastPayment();
  begin();
  AutoApply(work, Money("150"));

  qn::TQnTable other("TblInvoiceOther");
  ASSERT_TRUE(OpenInvoiceTable(session, other));
  other.SetIndexName("INV_NUMBER");
  ASSERT_TRUE(other.FindKey(other.KeyOf({{"INV_NUMBER", "9002"}})));
  other.Edit();
  const SavedPayment refused = SavePayment(session, clients, work, entry("100", "50"));
  EXPECT_EQ(refused.refusal, "Invoice 9002 is in use by another user or window.  The payment was not saved.");
  EXPECT_EQ(refused.number, 0);
  EXPECT_EQ(clients.State(), data::DataSetState::Edit) << "the transaction stays open";
  EXPECT_EQ(lastPayment(), before);
  EXPECT_EQ(unpaid(9001), "60.00");
  EXPECT_EQ(dbfread("[len([f for f in t('Fund') if f['CLIENT'] == 'PAYCO'])] + "
                    "[c['FUNDBAL'] for c in t('Client') if c['NUMBER'] == 'PAYCO']"),
            "0\n100.0\n");

  other.Cancel();  // once free, the same transaction saves
  const SavedPayment saved = SavePayment(session, clients, work, entry("100", "50"));
  EXPECT_EQ(saved.refusal, "");
  EXPECT_EQ(saved.number, before + 1);
  EXPECT_EQ(unpaid(9001), "0.00");
  EXPECT_EQ(unpaid(9002), "0.00");
  EXPECT_EQ(dbfread("[c['FUNDBAL'] for c in t('Client') if c['NUMBER'] == 'PAYCO']"), "70.0\n");
}

TEST_F(PaymentTest, ReceivedFundsRaiseTheBalanceAndAddAHistoryRow) {
  qn::TQnTable fund("TblFund");
  ASSERT_TRUE(OpenFundTable(session, fund));
  goToClient("PAYCO");
  clients.Edit();
  fund.Append();
  fund.FieldByName("CLIENT").SetAsString("PAYCO");
  fund.FieldByName("DATE").SetAsDateTime(CurrentDate());
  fund.FieldByName("AMOUNT").SetAsCurrency(Money("250"));
  fund.FieldByName("DESC").SetAsString("Retainer");
  PostReceivedFunds(session, clients, fund);
  EXPECT_EQ(clients.State(), data::DataSetState::Browse);
  EXPECT_EQ(dbfread("[(f['DESC'], f['AMOUNT'], str(f['DATE']).replace('-', '') == '" + DateToYyyymmdd(CurrentDate()) + "') for f in t('Fund') if f['CLIENT'] == 'PAYCO'] + "
                    "[c['FUNDBAL'] for c in t('Client') if c['NUMBER'] == 'PAYCO']"),
            "('Retainer', 250.0, True)\n250.0\n");
}

// Two workstations: the one that opened a client's payment holds the client; payments of
// two clients made at the same time never share a number.
TEST_F(PaymentTest, TwoProcessesPayingAtOnce) {
  namespace fs = std::filesystem;
  constexpr int kPayments = 12;
  const std::string role = testing_support::childRole();
  if (!role.empty()) {
    const std::vector<std::string> args = testing_support::childArgs();
    const std::string &folder = args.at(0), &signals = args.at(1), &client = args.at(2);
    work.Close();
    invoices.Close();
    clients.Close();
    session.CompanyFolder = folder;
    session.CurrentUserID = client;  // each workstation its own work table
    ASSERT_TRUE(OpenClientTable(session, clients));
    clients.SetIndexName("NUMBER");
    ASSERT_TRUE(OpenPaymentWorkTable(session, work, refusal));
    ASSERT_TRUE(OpenInvoiceTable(session, invoices));
    auto waitFor = [&](const char* name) {
      for (int wait = 0; !fs::exists(signals + "/" + name); ++wait) {
        ASSERT_LT(wait, 6000) << name;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    if (role == "number holder") {
      // A workstation in the middle of taking the next number: it holds PaymentH's append
      // lock, then writes the number after the last.
      qn::TQnTable headers("TblPaymentH");
      ASSERT_TRUE(OpenPaymentHTable(session, headers));
      headers.SetIndexName("PMT_UNIQUE");
      qn::Select(headers.AreaNumber());
      ASSERT_TRUE(qn::ALock());
      headers.Last();
      const double next = headers.FieldByName("PMT_UNIQUE").AsFloat() + 1;
      std::ofstream(signals + "/numbering").close();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      headers.Append();
      headers.FieldByName("PMT_UNIQUE").SetAsFloat(next);
      headers.FieldByName("PMT_CLIENT").SetAsString(client);
      headers.Post();
      return;
    }
    if (role == "holder") {
      begin(client);
      std::ofstream(signals + "/held").close();
      waitFor("release");
      clients.Cancel();
      return;
    }
    waitFor("go");
    for (int n = 0; n < kPayments; ++n) {
      begin(client);
      const SavedPayment saved = SavePayment(session, clients, work, entry("5"));
      ASSERT_EQ(saved.refusal, "") << testing::PrintToString(warnings) << testing::PrintToString(informations);
    }
    return;
  }

  const fs::path signals = dir.path() / "signals";
  fs::create_directories(signals);
  addClient("PAYTWO", 0);
  const std::string test = "PaymentTest.TwoProcessesPayingAtOnce";
  const auto argsFor = [&](const std::string& client) {
    return std::vector<std::string>{session.CompanyFolder.string(), signals.string(), client};
  };
  const int holder = testing_support::startChild(test, "holder", argsFor("PAYCO"));
  for (int wait = 0; !fs::exists(signals / "held") && wait < 6000; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(signals / "held"));
  goToClient("PAYCO");
  EXPECT_THROW(BeginPayment(clients, invoices, work), std::exception) << "the client is held by the other workstation";
  EXPECT_NE(clients.State(), data::DataSetState::Edit);
  std::ofstream(signals / "release").close();
  EXPECT_EQ(testing_support::waitChildren({holder}, std::chrono::seconds(60)), std::vector<int>{0});
  begin("PAYCO");  // free again
  clients.Cancel();

  const long before = lastPayment();
  std::vector<int> payers;
  for (const char* client : {"PAYCO", "PAYTWO"}) payers.push_back(testing_support::startChild(test, "payer", argsFor(client)));
  std::ofstream(signals / "go").close();
  EXPECT_EQ(testing_support::waitChildren(payers, std::chrono::minutes(3)), (std::vector<int>{0, 0}));
  EXPECT_EQ(lastPayment(), before + 2 * kPayments);

  EXPECT_EQ(dbfread("[len(set(p['PMT_UNIQUE'] for p in t('PaymentH'))) == len(t('PaymentH')), "
                    "sorted(p['PMT_CLIENT'] for p in t('PaymentH') if p['PMT_UNIQUE'] > " + IntText(before) + ")"
                    " == ['PAYCO'] * " + std::to_string(kPayments) + " + ['PAYTWO'] * " + std::to_string(kPayments) + "]"),
            "True\nTrue\n");

  // A save that meets another workstation taking a number waits for it and takes the next.
  const int numbering = testing_support::startChild(test, "number holder", argsFor("PAYTWO"));
  for (int wait = 0; !fs::exists(signals / "numbering") && wait < 6000; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(signals / "numbering"));
  begin("PAYCO");
  EXPECT_EQ(SavePayment(session, clients, work, entry("5")).number, before + 2 * kPayments + 2);
  EXPECT_EQ(testing_support::waitChildren({numbering}, std::chrono::seconds(60)), std::vector<int>{0});
}

// The work table is named after the checked user ID: an ID that names no file (a damaged
// or converted Staff table) gets no work table, so it never places a file outside the
// company folder and no two such users share one; the user is told why.
TEST_F(PaymentTest, AUserIdThatNamesNoFileHasNoWorkTable) {
  namespace fs = std::filesystem;
  work.Close();
  DeletePaymentWorkTable(session);
  fs::create_directory(session.CompanyFolder / (session.CompanyPrefix + "_x"));
  const fs::path escaped =
      fs::path(session.CompanyFolder / (session.CompanyPrefix + "_x/../../escaped_Invoicewk.dbf")).lexically_normal();
  const fs::path shared = session.CompanyFolder / (session.CompanyPrefix + "__Invoicewk.dbf");
  for (const char* id : {"x/../../escaped", "a\\b", ""}) {
    SCOPED_TRACE(id);
    session.CurrentUserID = id;
    qn::TQnTable other("TblOther");
    EXPECT_FALSE(OpenPaymentWorkTable(session, other, refusal));
    EXPECT_EQ(refusal, UserFileIdProblem(session));
    EXPECT_FALSE(other.Active());
    EXPECT_NE(UserFileIdProblem(session).find("\"" + std::string(id) + "\""), std::string::npos);
    DeletePaymentWorkTable(session);
  }
  EXPECT_FALSE(fs::exists(escaped)) << escaped;
  EXPECT_FALSE(fs::exists(shared)) << shared;
  session.CurrentUserID = "PAYCO";
}

// On a full disk, whatever little room is left, the work table is refused with the reason
// once: nothing is thrown out of its open, and no table is left open without its index.
TEST_F(PaymentTest, OnAFullDiskTheWorkTableIsRefusedSayingTheDiskIsFull) {
  work.Close();
  for (const std::uintmax_t room : {0, 1024, 4096}) {
    SCOPED_TRACE(room);
    DeletePaymentWorkTable(session);
    warnings.clear(), informations.clear();
    qn::TQnTable other("TblOther");
    bool opened = true;
    {
      const testing_support::FileSizeLimit full(room);
      EXPECT_NO_THROW(opened = OpenPaymentWorkTable(session, other, refusal));
    }
    qn::ErrorCode = 0;
    EXPECT_FALSE(opened);
    EXPECT_FALSE(other.Active());
    std::vector<std::string> told = warnings;
    told.insert(told.end(), informations.begin(), informations.end());
    if (!refusal.empty()) told.push_back(refusal);
    ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
    EXPECT_NE(told[0].find("The disk is full."), std::string::npos) << told[0];
  }
  DeletePaymentWorkTable(session);
  ASSERT_TRUE(OpenPaymentWorkTable(session, work, refusal));
}

}  // namespace
}  // namespace company::billing
