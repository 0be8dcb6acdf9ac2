#pragma once
// The general-ledger journal of one update: new invoices, payments and fund deposits turned,
// one at a time, into the detail listing (one transaction with its postings each) and at the
// end into one journal entry (one line per account with a total that is not zero), plus the
// "glentry.txt" text of that entry. Nothing of the detail is kept: a run of any length holds
// one transaction.
//
// What a caller may rely on: the journal always balances (the debit sum equals the credit
// sum to the cent). Revenue split by a ratio is rounded to cents part by part; what a
// payment's parts leave of its total (rounding, an application that booked no slip) goes,
// without a printed line, to the activity used last in the run (the first activity in code
// order while none was). What an invoice's tax and slips do not explain of its total is
// posted to the adjustments account. With no activities at all, adjustments take both.
#include <functional>
#include <map>
#include <string>
#include <string_view>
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

// The journal entry of a run.
struct GlJournal {
  std::vector<GlJournalLine> lines;
  data::Currency debits, credits;
  // The amount posted to each activity's revenue account (a credit is negative), by code.
  std::map<std::string, data::Currency> activityAmounts;
};

// Receives each transaction of a run as it is computed; it is gone after the call.
using GlDetailSink = std::function<void(const GlTransaction&)>;

// Computes a run's journal a transaction at a time: its invoices (accrual only) in number
// order, then its payments in PMT_UNIQUE order, then its deposits in table order. Each call
// returns the transaction's detail; Finish gives the journal entry.
class GlJournalBuilder {
 public:
  // `activities` in code order.
  GlJournalBuilder(GlBasis basis, GlAccounts accounts, std::vector<GlActivity> activities);
  GlTransaction Invoice(const GlInvoice& inv);
  // `paid`: on the cash basis, the invoices the payment applies to that exist, by number.
  GlTransaction Payment(const GlPayment& pmt, const std::map<long, GlInvoice>& paid);
  GlTransaction Deposit(const GlDeposit& dep);
  GlJournal Finish();

 private:
  static std::string key(std::string_view code);
  void post(GlTransaction& t, std::string description, data::Currency amount, const std::string& account);
  void credit(GlTransaction& t, const std::string& code, data::Currency amount);
  void settle(GlTransaction& t, data::Currency residue);
  void adjust(GlTransaction& t, data::Currency residue);
  void line(const std::string& account, const std::string& description, data::Currency total);

  GlBasis basis_;
  GlAccounts accounts_;
  std::vector<GlActivity> activities_;
  GlJournal journal_;
  std::map<std::string, std::size_t> rowOfCode_;
  std::vector<data::Currency> activityAmounts_;
  std::size_t lastRow_ = 0;  // the activity used last in the run; the first until one is
  data::Currency receivables_, cash_, prepaid_, salesTax_, adjustments_;
};

// "Account Number,Debit Amount,Credit Amount" and one line per journal line, CR LF each. An
// account holding a comma, a tab or a line break throws std::runtime_error naming its line's
// activity or Setup account.
std::string GlEntryFileText(const GlJournal& journal);

// value × part / whole rounded to cents half away from zero, without an intermediate
// rounding; zero when whole is zero.
data::Currency ShareOf(data::Currency value, data::Currency part, data::Currency whole);

}  // namespace company::billing
