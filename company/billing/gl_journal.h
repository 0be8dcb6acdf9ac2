#pragma once
// The general-ledger journal of one update: new invoices, payments and fund deposits turned
// into a detail listing (one transaction with its postings each) and one journal entry (one
// line per account with a total that is not zero), plus the "glentry.txt" text of that entry.
//
// What a caller may rely on: the journal always balances (the debit sum equals the credit
// sum to the cent). Revenue split by a ratio is rounded to cents part by part; what a
// payment's parts leave of its total (rounding, an application that booked no slip) goes,
// without a printed line, to the activity used last in the run (the first activity in code
// order while none was). What an invoice's tax and slips do not explain of its total is
// posted to the adjustments account. With no activities at all, adjustments take both.
#include <map>
#include <string>
#include <vector>

#include "platform/data/currency.h"
#include "platform/data/date_time.h"

namespace company::billing {

// What an empty account is shown and exported as.
inline constexpr const char* kAccountNotSet = "[Account Not Set]";

// Accrual: invoices carry the revenue. Cash: only the payments do, in proportion to the
// part of each invoice they pay.
enum class GlBasis { Accrual, Cash };
// The company's ACCTGTYPE: 2 is accrual, anything else cash.
GlBasis GlBasisOf(int accountingType);

struct GlAccounts {
  std::string receivables, cash, prepaid, salesTax, adjustments;  // GLAR, GLCASH, GLPREPAY, GLSALESTAX, GLADJUST
};

struct GlSlip {
  std::string activity;  // SL_ACT
  data::Currency total;  // SL_TOTAL
};

struct GlInvoice {
  long number = 0;
  data::TDateTime date = 0;
  std::string client;
  data::Currency total, tax;  // INV_OTOTAL, INV_TAXAMT
  std::vector<GlSlip> slips;  // the slips billed on it
};

// One invoice a payment applies to (a PaymentD line).
struct GlApplication {
  long invoice = 0;       // INVNUM
  data::Currency amount;  // AMTPOSTED
};

struct GlPayment {
  std::string check, client;
  data::TDateTime date = 0;
  data::Currency amount, fund, adjustment;  // PMT_AMOUNT, PMT_FUND, PMT_ADJ
  std::vector<GlApplication> applied;
};

struct GlDeposit {
  std::string description, client;
  data::TDateTime date = 0;
  data::Currency amount;
};

// A revenue account: an activity code and its ACTGLACCT.
struct GlActivity {
  std::string code, account;
};

struct GlRun {
  GlBasis basis = GlBasis::Accrual;
  GlAccounts accounts;
  std::vector<GlActivity> activities;  // in code order
  std::vector<GlInvoice> invoices;     // taken into the run (accrual only), in number order
  std::vector<GlPayment> payments;     // taken, in PMT_UNIQUE order
  std::vector<GlDeposit> deposits;     // taken, in table order
  std::map<long, GlInvoice> paid;      // cash: the invoices the payments apply to, by number
};

struct GlPosting {
  std::string description;
  data::Currency amount;  // a debit when positive, a credit when negative
  std::string account;
};

struct GlTransaction {
  std::string kind;       // "Invoice", "Payment", "Fund Deposit"
  std::string reference;  // invoice number, check, deposit description
  data::TDateTime date = 0;
  std::string client;
  std::vector<GlPosting> postings;
};

struct GlJournalLine {
  std::string account, description;
  data::Currency debit, credit;  // one of them is zero
};

struct GlJournal {
  std::vector<GlTransaction> detail;
  std::vector<GlJournalLine> lines;
  data::Currency debits, credits;
  // The amount posted to each activity's revenue account (a credit is negative), by code.
  std::map<std::string, data::Currency> activityAmounts;
};

GlJournal ComputeGlJournal(const GlRun& run);

// "Account Number,Debit Amount,Credit Amount" and one line per journal line, CR LF each. An
// account holding a comma, a tab or a line break throws std::runtime_error naming its line's
// activity or Setup account.
std::string GlEntryFileText(const GlJournal& journal);

// value × part / whole rounded to cents half away from zero, without an intermediate
// rounding; zero when whole is zero.
data::Currency ShareOf(data::Currency value, data::Currency part, data::Currency whole);

}  // namespace company::billing
