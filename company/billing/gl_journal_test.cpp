// The general-ledger journal without tables: the worked examples checked to the cent, the
// detail a transaction prints, the export text, shares of a total, and a property run over
// random receivables showing that every journal balances on both bases.
#include "company/billing/gl_journal.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace company::billing {
namespace {

using data::Currency;

// Parses a literal and dereferences the result, so every literal used here must parse.
Currency M(const char* text) { return *Currency::Parse(text); }

// In GlAccounts order: receivables 1200, cash 1000, prepaid 2100, sales tax 2200, adjustments
// 4900; the expected lines below name these numbers.
const GlAccounts kAccounts{"1200", "1000", "2100", "2200", "4900"};
// In code order, as the builder expects. TRAVEL's empty account appears as [Account Not Set], and
// row 0, CONSULT, takes unknown codes and any residue settled before another row is used.
const std::vector<GlActivity> kActivities{{"CONSULT", "4000"}, {"RESEARCH", "4010"}, {"TRAVEL", ""}};

// Every test invoice has the same date and client; only number, total, tax and slips vary.
GlInvoice invoice(long number, const char* total, const char* tax, std::vector<GlSlip> slips) {
  return {number, 37000, "ANDERSON", M(total), M(tax), std::move(slips)};
}
// The check number, client and date are fixed; fund and adjustment default to zero.
GlPayment payment(const char* amount, std::vector<GlApplication> applied, const char* fund = "0",
                  const char* adjustment = "0") {
  return {"1234", "ANDERSON", 37010, M(amount), M(fund), M(adjustment), std::move(applied)};
}

// A whole run held for the tests, and its journal with every transaction's detail.
struct GlRun {
  // The brace-initialized runs below list fields in this order: basis, accounts, activities,
  // invoices, payments, deposits, paid.
  GlBasis basis = GlBasis::Accrual;
  GlAccounts accounts;
  std::vector<GlActivity> activities;
  std::vector<GlInvoice> invoices;  // accrual only
  std::vector<GlPayment> payments;
  std::vector<GlDeposit> deposits;
  std::map<long, GlInvoice> paid;  // cash: the invoices the payments apply to
};
// The journal entry plus each transaction's detail, in the order the builder produced them.
struct Journal : GlJournal {
  std::vector<GlTransaction> detail;
};
// Drives the builder in the order its header lays down: invoices on the accrual basis only, then
// payments, all sharing the one `paid` map, then deposits; Finish comes last.
Journal ComputeGlJournal(const GlRun& run) {
  GlJournalBuilder builder(run.basis, run.accounts, run.activities);
  std::vector<GlTransaction> detail;
  if (run.basis == GlBasis::Accrual)
    for (const GlInvoice& inv : run.invoices) detail.push_back(builder.Invoice(inv));
  for (const GlPayment& pmt : run.payments) detail.push_back(builder.Payment(pmt, run.paid));
  for (const GlDeposit& dep : run.deposits) detail.push_back(builder.Deposit(dep));
  return {builder.Finish(), std::move(detail)};
}

// The journal's lines as "account|description|debit|credit".
std::vector<std::string> linesOf(const GlJournal& journal) {
  std::vector<std::string> lines;
  for (const GlJournalLine& l : journal.lines)
    lines.push_back(l.account + "|" + l.description + "|" + l.debit.ToString(2) + "|" + l.credit.ToString(2));
  return lines;
}

// Amounts keep their sign here, so credits show as negative, unlike the separate debit and credit
// columns of linesOf.
std::vector<std::string> postingsOf(const GlTransaction& t) {
  std::vector<std::string> lines;
  for (const GlPosting& p : t.postings) lines.push_back(p.description + "|" + p.amount.ToString(2) + "|" + p.account);
  return lines;
}

TEST(GlJournal, TheWorkedExamplesBalanceToTheCent) {
  const GlInvoice taxed = invoice(1001, "107.00", "7.00", {{"CONSULT", M("100.00")}});
  const GlInvoice thirds =
      invoice(1002, "100.00", "0", {{"CONSULT", M("33.33")}, {"RESEARCH", M("33.33")}, {"consult", M("33.34")}});
  struct Case {
    const char* name;
    GlRun run;
    std::vector<std::string> lines;
  };
  // Expected lines follow Finish's order: Setup accounts first, then activities in row order, each
  // only when its total is not zero. In the first case receivables gain 107 from the invoice and
  // lose it to the check, so they print no line.
  const Case cases[] = {
      {"accrual invoice paid by a check",
       {GlBasis::Accrual, kAccounts, kActivities, {taxed}, {payment("107.00", {{1001, M("107.00")}})}, {}, {}},
       {"1000|Cash|107.00|0.00", "2200|Sales Tax|0.00|7.00", "4000|CONSULT|0.00|100.00"}},
      {"the same check on the cash basis",
       {GlBasis::Cash, kAccounts, kActivities, {}, {payment("107.00", {{1001, M("107.00")}})}, {}, {{1001, taxed}}},
       {"1000|Cash|107.00|0.00", "2200|Sales Tax|0.00|7.00", "4000|CONSULT|0.00|100.00"}},
      // Halves of 33.33, 33.33 and 33.34 round to 50.01: the cent goes back to the last activity.
      {"half an invoice paid on the cash basis",
       {GlBasis::Cash, kAccounts, kActivities, {}, {payment("50.00", {{1002, M("50.00")}})}, {}, {{1002, thirds}}},
       {"1000|Cash|50.00|0.00", "4000|CONSULT|0.00|33.33", "4010|RESEARCH|0.00|16.67"}},
      {"a fund deposit",
       {GlBasis::Accrual, kAccounts, kActivities, {}, {}, {{"Retainer", "ANDERSON", 37020, M("200.00")}}, {}},
       {"1000|Cash|200.00|0.00", "2100|Prepaid Escrow|0.00|200.00"}},
      {"an activity and an account without a number",
       {GlBasis::Accrual, {"", "1000", "2100", "2200", "4900"}, kActivities,
        {invoice(1003, "80.00", "0", {{"TRAVEL", M("80.00")}})}, {}, {}, {}},
       {"[Account Not Set]|Accounts Receivable|80.00|0.00", "[Account Not Set]|TRAVEL|0.00|80.00"}},
      {"funds used and an adjustment on the accrual basis",
       {GlBasis::Accrual, kAccounts, kActivities, {}, {payment("60.00", {}, "30.00", "10.00")}, {}, {}},
       {"1200|Accounts Receivable|0.00|100.00", "1000|Cash|60.00|0.00", "2100|Prepaid Escrow|30.00|0.00",
        "4900|Adjustments|10.00|0.00"}},
      // A zero invoice has no ratio to give: with no activity used yet, what was applied to it
      // goes to the first activity in code order.
      {"a payment applied to a zero invoice",
       {GlBasis::Cash, kAccounts, kActivities, {}, {payment("10.00", {{1004, M("10.00")}})}, {},
        {{1004, invoice(1004, "0", "0", {{"CONSULT", M("0")}})}}},
       {"1000|Cash|10.00|0.00", "4000|CONSULT|0.00|10.00"}},
      {"a payment applied to no invoice and no activities to take it",
       {GlBasis::Cash, kAccounts, {}, {}, {payment("10.00", {{1004, M("10.00")}})}, {}, {}},
       {"1000|Cash|10.00|0.00", "4900|Adjustments|0.00|10.00"}},
      // The slip of an unknown activity goes to the first activity in code order; what the
      // slips and tax leave of the total is an adjustment.
      {"an invoice whose slips do not add up to its total",
       {GlBasis::Accrual, kAccounts, kActivities,
        {invoice(1005, "150.00", "0", {{"RESEARCH", M("100.00")}, {"GONE", M("20.00")}})}, {}, {}, {}},
       {"1200|Accounts Receivable|150.00|0.00", "4900|Adjustments|0.00|30.00", "4000|CONSULT|0.00|20.00",
        "4010|RESEARCH|0.00|100.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GlJournal journal = ComputeGlJournal(c.run);
    EXPECT_EQ(linesOf(journal), c.lines);
    // Every case is also checked for balance, apart from its exact lines.
    EXPECT_EQ(journal.debits, journal.credits);
  }
}

TEST(GlJournal, TheDetailShowsEachTransactionsPostings) {
  const GlInvoice taxed = invoice(1001, "107.00", "7.00", {{"CONSULT", M("100.00")}});
  const GlRun accrual{GlBasis::Accrual, kAccounts, kActivities, {taxed},
                      {payment("107.00", {{1001, M("107.00")}})}, {{"Retainer", "BAKER", 37020, M("200.00")}}, {}};
  const Journal journal = ComputeGlJournal(accrual);
  // One transaction per call: the invoice, then the payment, then the deposit.
  ASSERT_EQ(journal.detail.size(), 3u);
  EXPECT_EQ(journal.detail[0].kind, "Invoice");
  EXPECT_EQ(journal.detail[0].reference, "1001");
  EXPECT_EQ(postingsOf(journal.detail[0]),
            (std::vector<std::string>{"Accounts Receivable|107.00|1200", "Sales Tax|-7.00|2200", "CONSULT|-100.00|4000"}));
  EXPECT_EQ(journal.detail[1].kind, "Payment");
  EXPECT_EQ(postingsOf(journal.detail[1]), (std::vector<std::string>{"Cash|107.00|1000", "Accounts Receivable|-107.00|1200"}));
  EXPECT_EQ(journal.detail[2].kind, "Fund Deposit");
  EXPECT_EQ(journal.detail[2].client, "BAKER");
  EXPECT_EQ(postingsOf(journal.detail[2]), (std::vector<std::string>{"Cash|200.00|1000", "Prepaid Escrow|-200.00|2100"}));
  // activityAmounts holds credits as negatives and lists RESEARCH at zero, though nothing posted
  // to it.
  EXPECT_EQ(journal.activityAmounts.at("CONSULT"), M("-100.00"));
  EXPECT_EQ(journal.activityAmounts.at("RESEARCH"), Currency());

  // On the cash basis the rounded parts print and the residue does not; a later payment
  // that books no slip leaves its whole amount, unprinted, to the activity used last.
  const GlRun cash{GlBasis::Cash, kAccounts, kActivities, {},
                   {payment("50.00", {{7, M("50.00")}}), payment("25.00", {{99, M("25.00")}}, "5.00")}, {},
                   {{7, invoice(7, "100.00", "0", {{"CONSULT", M("33.33")}, {"RESEARCH", M("66.67")}})}}};
  // Payment one: 33.33 and 66.67 halve to 16.665 and 33.335, which round to 16.67 and 33.34, 50.01
  // in all; the -0.01 residue goes back on RESEARCH, used last. Payment two applies to invoice 99,
  // which is not in `paid`, so its 30 of cash and fund settles wholly on RESEARCH: -33.33 - 30 =
  // -63.33.
  const Journal paid = ComputeGlJournal(cash);
  EXPECT_EQ(postingsOf(paid.detail.at(0)),
            (std::vector<std::string>{"Cash|50.00|1000", "CONSULT|-16.67|4000", "RESEARCH|-33.34|4010"}));
  EXPECT_EQ(postingsOf(paid.detail.at(1)), (std::vector<std::string>{"Cash|25.00|1000", "Prepaid Escrow|5.00|2100"}));
  EXPECT_EQ(paid.activityAmounts.at("RESEARCH"), M("-63.33"));
  EXPECT_EQ(paid.activityAmounts.at("CONSULT"), M("-16.67"));
  EXPECT_EQ(paid.debits, paid.credits);
}

TEST(GlJournal, TheEntryFileHoldsOneLinePerAccountWithPlainAmounts) {
  const GlRun run{GlBasis::Accrual, {"", "1000", "2100", "2200", "4900"}, kActivities,
                  {invoice(1001, "1234.50", "0", {{"TRAVEL", M("1234.50")}})}, {}, {}, {}};
  EXPECT_EQ(GlEntryFileText(ComputeGlJournal(run)),
            "Account Number,Debit Amount,Credit Amount\r\n"
            "[Account Not Set],1234.50,0.00\r\n"
            "[Account Not Set],0.00,1234.50\r\n");
  // An empty run still writes the header line.
  EXPECT_EQ(GlEntryFileText(ComputeGlJournal({})), "Account Number,Debit Amount,Credit Amount\r\n");
}

// An account holding the file's separator or a line break would split its line or add a
// field: the file is refused naming the activity or the Setup account the line is for.
TEST(GlJournal, AnAccountHoldingASeparatorRefusesTheEntryFile) {
  struct Case {
    GlAccounts accounts;
    std::vector<GlActivity> activities;
    const char* error;
  };
  const char* const kEnd = " holds a comma, a tab or a line break, which would break the lines of glentry.txt.  Nothing was written.";
  const Case cases[] = {
      {kAccounts, {{"CONSULT", "4100,55"}}, "The account of CONSULT"},
      {kAccounts, {{"CONSULT", "41\t00"}}, "The account of CONSULT"},
      {kAccounts, {{"CONSULT", "4100\r\n4200"}}, "The account of CONSULT"},
      {{"12,00", "1000", "2100", "2200", "4900"}, {{"CONSULT", "4000"}}, "The account of Accounts Receivable"},
      {{"1200", "1000", "2100", "22\n00", "4900"}, {{"CONSULT", "4000"}}, "The account of Sales Tax"},
  };
  for (const Case& c : cases) {
    // The invoice posts to receivables, sales tax and CONSULT, so each case's bad account lies on
    // a line of the journal.
    const GlRun run{GlBasis::Accrual, c.accounts, c.activities, {invoice(1001, "107", "7", {{"CONSULT", M("100")}})}, {}, {}, {}};
    try {
      GlEntryFileText(ComputeGlJournal(run));
      // Reaching this line means the text was produced despite the bad account.
      ADD_FAILURE() << c.error << " was written";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), c.error + std::string(kEnd));
    }
  }
  // An account unused by the run is no line of the file.
  const GlRun unused{GlBasis::Accrual, kAccounts, {{"CONSULT", "4000"}, {"TRAVEL", "4,1"}},
                     {invoice(1001, "100", "0", {{"CONSULT", M("100")}})}, {}, {}, {}};
  // TRAVEL's total is zero, so line drops it and its comma never reaches the check.
  EXPECT_EQ(GlEntryFileText(ComputeGlJournal(unused)),
            "Account Number,Debit Amount,Credit Amount\r\n1200,100.00,0.00\r\n4000,0.00,100.00\r\n");
}

TEST(GlJournal, ASharesIsRoundedOnceToTheCent) {
  struct Case {
    const char *value, *part, *whole, *share;
  };
  // 16.665 rounds up to 16.67, and a negative value or part mirrors it. 7 × 1 / 3 = 2.333 gives
  // 2.33 and 7 × 2 / 3 = 4.667 gives 4.67. A zero whole gives zero, and half a cent rounds away
  // from zero to ±0.01. The largest row needs the 128-bit product.
  const Case cases[] = {
      {"100.00", "50.00", "100.00", "50.0000"},   {"33.33", "50.00", "100.00", "16.6700"},
      {"-33.33", "50.00", "100.00", "-16.6700"},  {"33.33", "-50.00", "100.00", "-16.6700"},
      {"7.00", "1.00", "3.00", "2.3300"},         {"7.00", "2.00", "3.00", "4.6700"},
      {"5.00", "5.00", "0", "0.0000"},            {"99999999.99", "99999999.99", "99999999.99", "99999999.9900"},
      {"0.01", "1.00", "2.00", "0.0100"},         {"-0.01", "1.00", "2.00", "-0.0100"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShareOf(M(c.value), M(c.part), M(c.whole)).ToString(), c.share) << c.value << " " << c.part << " " << c.whole;
  // 99999999.99 squared over 0.01 is about 10^18, far more cents than fit once they are scaled to
  // units.
  EXPECT_THROW(ShareOf(M("99999999.99"), M("99999999.99"), M("0.01")), std::overflow_error);
}

// Random receivables: invoices with slips of known and unknown activities (credits among
// them), payments applied to several invoices (zero ones and missing ones too) with funds
// used and adjustments, and deposits.
GlRun randomRun(std::mt19937& rng, GlBasis basis) {
  // FromUnits of the draw times 100, the units per cent that ShareOf also uses, so every drawn
  // amount is a whole number of cents.
  const auto cents = [&rng](int low, int high) {
    return Currency::FromUnits(std::uniform_int_distribution<std::int64_t>(low, high)(rng) * 100);
  };
  // True with about the given percent chance: a draw from 1 to 100 at or below it.
  const auto chance = [&rng](int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; };
  GlRun run;
  run.basis = basis;
  run.accounts = kAccounts;
  const int activities = std::uniform_int_distribution<int>(0, 3)(rng);
  // A prefix of zero to three activities, so some runs have none and send every revenue amount to
  // adjustments.
  run.activities.assign(kActivities.begin(), kActivities.begin() + activities);
  // Lowercase research matches RESEARCH through the builder's key when that row is present; GONE
  // matches no row and goes to row 0.
  const char* codes[] = {"CONSULT", "research", "TRAVEL", "GONE"};
  std::vector<GlInvoice> invoices;
  const long count = std::uniform_int_distribution<long>(0, 6)(rng);
  for (long n = 1; n <= count; ++n) {
    GlInvoice inv = invoice(n, "0", "0", {});
    for (int s = std::uniform_int_distribution<int>(0, 4)(rng); s > 0; --s)
      inv.slips.push_back({codes[std::uniform_int_distribution<int>(0, 3)(rng)], cents(-5000, 100000)});
    inv.tax = chance(50) ? cents(0, 3000) : Currency();
    for (const GlSlip& slip : inv.slips) inv.total += slip.total;
    inv.total += inv.tax;
    if (chance(20)) inv.total += cents(-500, 500);  // slips changed after billing
    // A zero total makes cash-basis applications to this invoice skip the ratio.
    if (chance(10)) inv.total = Currency();
    invoices.push_back(inv);
  }
  // Cash runs do not book invoices, but both bases keep every invoice in `paid`.
  if (basis == GlBasis::Accrual) run.invoices = invoices;
  for (const GlInvoice& inv : invoices) run.paid.emplace(inv.number, inv);
  for (int p = std::uniform_int_distribution<int>(0, 5)(rng); p > 0; --p) {
    GlPayment pmt = payment("0", {});
    for (int a = std::uniform_int_distribution<int>(0, 3)(rng); a > 0; --a) {
      // Invoice numbers run up to 8 against at most 6 invoices, so some applications name an
      // invoice that does not exist.
      const GlApplication applied{std::uniform_int_distribution<long>(1, 8)(rng), cents(-2000, 120000)};
      pmt.applied.push_back(applied);
      (chance(30) ? pmt.fund : pmt.amount) += applied.amount;
    }
    if (chance(30)) pmt.adjustment = cents(-1000, 1000);
    if (chance(20)) pmt.amount += cents(0, 5000);  // more than was applied
    run.payments.push_back(pmt);
  }
  for (int d = std::uniform_int_distribution<int>(0, 2)(rng); d > 0; --d)
    run.deposits.push_back({"Deposit", "ANDERSON", 37000, cents(-1000, 50000)});
  return run;
}

TEST(GlJournal, EveryJournalBalancesOnBothBases) {
  // A fixed seed makes each round reproducible; the trace names the failing round and basis.
  std::mt19937 rng(20021);
  for (int round = 0; round < 400; ++round)
    for (GlBasis basis : {GlBasis::Accrual, GlBasis::Cash}) {
      const GlRun run = randomRun(rng, basis);
      const GlJournal journal = ComputeGlJournal(run);
      SCOPED_TRACE(testing::Message() << "round " << round << (basis == GlBasis::Cash ? " cash" : " accrual"));
      EXPECT_EQ(journal.debits, journal.credits);
      Currency debits, credits, cash, received;
      for (const GlJournalLine& line : journal.lines) {
        // line drops zero totals, so each line has exactly one nonzero side.
        EXPECT_TRUE((line.debit == Currency()) != (line.credit == Currency())) << line.account << " " << line.description;
        // Shares are rounded to cents and drawn amounts are whole cents, so every total stays in
        // whole cents.
        EXPECT_EQ(line.debit.RoundedToCents(), line.debit);
        EXPECT_EQ(line.credit.RoundedToCents(), line.credit);
        debits += line.debit;
        credits += line.credit;
        // Only payments' amount and deposits add to cash_, so the net Cash line equals their sum;
        // with no Cash line, both stay zero.
        if (line.description == "Cash") cash = line.debit - line.credit;
      }
      EXPECT_EQ(debits, journal.debits);
      EXPECT_EQ(credits, journal.credits);
      for (const GlPayment& pmt : run.payments) received += pmt.amount;
      for (const GlDeposit& dep : run.deposits) received += dep.amount;
      EXPECT_EQ(cash, received);
    }
}

}  // namespace
}  // namespace company::billing
