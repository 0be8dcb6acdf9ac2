/*
 * Turns a run's invoices, payments and fund deposits into transactions of signed postings (debit
 * positive, credit negative), and adds the same amounts into running totals per Setup account and
 * per activity row. Finish then turns each nonzero total into one journal line. Within each
 * transaction the amounts sum to zero, because whatever tax and slips leave is sent to adjustments
 * or settled on an activity; so the totals Finish reads sum to zero and the debits meet the
 * credits. lastRow_ carries across calls, and Finish moves the journal out, so Finish is the last
 * call.
 */
#include "company/billing/gl_journal.h"

#include <stdexcept>
#include <string_view>

#include "company/export_fields.h"
#include "engine/storage/text.h"

namespace company::billing {
namespace {

using data::Currency;

// A 128-bit integer holds the product of two 64-bit unit counts in ShareOf without overflowing.
__extension__ typedef __int128 Wide;

std::string shown(const std::string& account) { return account.empty() ? kAccountNotSet : account; }

}  // namespace

GlBasis GlBasisOf(int accountingType) { return accountingType == 2 ? GlBasis::Accrual : GlBasis::Cash; }

Currency ShareOf(Currency value, Currency part, Currency whole) {
  if (whole == Currency()) return Currency();
  // In cents: value × part / (whole × 100), half away from zero.
  Wide numerator = static_cast<Wide>(value.Units()) * part.Units();
  // Dividing by whole × (kScale / 100) gives the quotient in cents rather than in units.
  Wide denominator = static_cast<Wide>(whole.Units()) * (Currency::kScale / 100);
  const bool negative = (numerator < 0) != (denominator < 0);
  if (numerator < 0) numerator = -numerator;
  if (denominator < 0) denominator = -denominator;
  // With both sides made positive, (2n + d) / (2d) is n / d rounded half up, and putting the sign
  // back makes it half away from zero: 33.33 × 50 / 100 is 1666.5 cents, which gives 1667, or
  // 16.67.
  const Wide cents = (2 * numerator + denominator) / (2 * denominator);
  constexpr Wide kMaxCents = INT64_MAX / 100;
  // Cents are scaled by 100 into units just below, so any count above INT64_MAX / 100 would
  // overflow the int64.
  if (cents > kMaxCents) throw std::overflow_error("An amount is out of range.");
  const std::int64_t units = static_cast<std::int64_t>(cents) * 100;
  return Currency::FromUnits(negative ? -units : units);
}

GlJournalBuilder::GlJournalBuilder(GlBasis basis, GlAccounts accounts, std::vector<GlActivity> activities)
    : basis_(basis), accounts_(std::move(accounts)), activities_(std::move(activities)), activityAmounts_(activities_.size()) {
  // Keys are normalized codes, and try_emplace keeps the first row of a code that repeats.
  for (std::size_t row = 0; row < activities_.size(); ++row) rowOfCode_.try_emplace(key(activities_[row].code), row);
}

GlTransaction GlJournalBuilder::Invoice(const GlInvoice& inv) {
  GlTransaction t{"Invoice", std::to_string(inv.number), inv.date, inv.client, {}};
  receivables_ += inv.total;
  post(t, "Accounts Receivable", inv.total, accounts_.receivables);
  salesTax_ -= inv.tax;
  if (inv.tax != Currency()) post(t, "Sales Tax", -inv.tax, accounts_.salesTax);
  Currency allocated = inv.tax;
  for (const GlSlip& slip : inv.slips) {
    credit(t, slip.activity, slip.total);
    allocated += slip.total;
  }
  // Whatever tax and slips leave of the total goes to adjustments: a 150 invoice with 100 and 20
  // of slips credits 30 there.
  adjust(t, inv.total - allocated);
  return t;
}

GlTransaction GlJournalBuilder::Payment(const GlPayment& pmt, const std::map<long, GlInvoice>& paid) {
  GlTransaction t{"Payment", pmt.check, pmt.date, pmt.client, {}};
  const Currency total = pmt.amount + pmt.fund + pmt.adjustment;
  cash_ += pmt.amount;
  prepaid_ += pmt.fund;
  adjustments_ += pmt.adjustment;
  if (pmt.amount != Currency()) post(t, "Cash", pmt.amount, accounts_.cash);
  if (pmt.fund != Currency()) post(t, "Prepaid Escrow", pmt.fund, accounts_.prepaid);
  if (pmt.adjustment != Currency()) post(t, "Adjustments", pmt.adjustment, accounts_.adjustments);
  if (basis_ == GlBasis::Accrual) {
    // On accrual, the whole of amount, fund and adjustment clears receivables, whatever the
    // applications say.
    receivables_ -= total;
    if (total != Currency()) post(t, "Accounts Receivable", -total, accounts_.receivables);
    return t;
  }
  // Cash basis: each application takes its share of its invoice's tax and slips.
  Currency allocated;
  for (const GlApplication& applied : pmt.applied) {
    const auto found = paid.find(applied.invoice);
    // An invoice missing from `paid`, or one of zero total, gives no ratio, so its applied amount
    // stays in the residue that settle books.
    if (found == paid.end() || found->second.total == Currency()) continue;
    const GlInvoice& inv = found->second;
    const Currency tax = ShareOf(inv.tax, applied.amount, inv.total);
    salesTax_ -= tax;
    allocated += tax;
    if (tax != Currency()) post(t, "Sales Tax", -tax, accounts_.salesTax);
    for (const GlSlip& slip : inv.slips) {
      const Currency part = ShareOf(slip.total, applied.amount, inv.total);
      credit(t, slip.activity, part);
      allocated += part;
    }
  }
  // Example: paying half of an invoice of 33.33, 33.33 and 33.34 makes three shares of 16.67,
  // 50.01 in all, so a residue of -0.01 comes back off the activity used last.
  settle(t, total - allocated);
  return t;
}

GlTransaction GlJournalBuilder::Deposit(const GlDeposit& dep) {
  GlTransaction t{"Fund Deposit", dep.description, dep.date, dep.client, {}};
  cash_ += dep.amount;
  prepaid_ -= dep.amount;
  post(t, "Cash", dep.amount, accounts_.cash);
  post(t, "Prepaid Escrow", -dep.amount, accounts_.prepaid);
  return t;
}

GlJournal GlJournalBuilder::Finish() {
  line(accounts_.receivables, "Accounts Receivable", receivables_);
  line(accounts_.cash, "Cash", cash_);
  line(accounts_.prepaid, "Prepaid Escrow", prepaid_);
  line(accounts_.salesTax, "Sales Tax", salesTax_);
  line(accounts_.adjustments, "Adjustments", adjustments_);
  for (std::size_t row = 0; row < activities_.size(); ++row) {
    const GlActivity& activity = activities_[row];
    line(activity.account, activity.code, activityAmounts_[row]);
    // activityAmounts lists every activity by code, zeros included, even though line drops the
    // zero totals.
    journal_.activityAmounts[activity.code] = activityAmounts_[row];
  }
  return std::move(journal_);
}

std::string GlJournalBuilder::key(std::string_view code) {
  std::string upper = qn::Upper(code);
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  return upper;
}

void GlJournalBuilder::post(GlTransaction& t, std::string description, Currency amount, const std::string& account) {
  t.postings.push_back({std::move(description), amount, shown(account)});
}

// A revenue credit to the slip's activity; a code the work rows lack goes to the first row,
// and with no rows at all to adjustments.
void GlJournalBuilder::credit(GlTransaction& t, const std::string& code, Currency amount) {
  if (activities_.empty()) return adjust(t, amount);
  const auto found = rowOfCode_.find(key(code));
  // An unknown code still moves lastRow_, setting it to row 0.
  lastRow_ = found == rowOfCode_.end() ? 0 : found->second;
  activityAmounts_[lastRow_] -= amount;
  post(t, activities_[lastRow_].code, -amount, activities_[lastRow_].account);
}

// What a payment's parts left of its total (rounding, or an application that booked no
// slip) goes to the activity used last in the run, the first one when none was, unprinted.
void GlJournalBuilder::settle(GlTransaction& t, Currency residue) {
  if (residue == Currency()) return;
  if (activities_.empty()) return adjust(t, residue);
  // Only the total changes: the residue reaches the journal entry through Finish but prints in no
  // posting.
  activityAmounts_[lastRow_] -= residue;
}

// What an invoice's parts do not explain of its total balances through adjustments.
void GlJournalBuilder::adjust(GlTransaction& t, Currency residue) {
  if (residue == Currency()) return;
  // A positive residue is a credit: adjustments_ falls by it and the posting is negative.
  adjustments_ -= residue;
  post(t, "Adjustments", -residue, accounts_.adjustments);
}

void GlJournalBuilder::line(const std::string& account, const std::string& description, Currency total) {
  if (total == Currency()) return;
  // A positive total is a debit and a negative one is a credit of its magnitude; the running
  // debits or credits grow by the same amount.
  const bool debit = total > Currency();
  const Currency amount = debit ? total : -total;
  journal_.lines.push_back({shown(account), description, debit ? amount : Currency(), debit ? Currency() : amount});
  (debit ? journal_.debits : journal_.credits) += amount;
}

std::string GlEntryFileText(const GlJournal& journal) {
  // An amount's money text reduced to its digits and point: always "." whatever the locale.
  const auto amount = [](Currency value) { return value.RoundedToCents().ToString(2); };
  std::string text = "Account Number,Debit Amount,Credit Amount\r\n";
  for (const GlJournalLine& line : journal.lines) {
    // A line whose account holds a separator throws before any text is returned, so no partial
    // file results.
    if (HoldsSeparator(line.account, kAccountField))
      throw std::runtime_error(ExportRecordRefusal("account", line.description, kAccountField, "glentry.txt"));
    text += line.account + "," + amount(line.debit) + "," + amount(line.credit) + "\r\n";
  }
  return text;
}

}  // namespace company::billing
