#include "company/billing/gl_journal.h"

#include <stdexcept>
#include <string_view>

#include "company/export_fields.h"
#include "engine/storage/text.h"

namespace company::billing {
namespace {

using data::Currency;

__extension__ typedef __int128 Wide;

std::string shown(const std::string& account) { return account.empty() ? kAccountNotSet : account; }

// Walks the run's transactions once, keeping the five run totals and each activity's amount.
class JournalBuilder {
 public:
  explicit JournalBuilder(const GlRun& run) : run_(run), activityAmounts_(run.activities.size()) {
    for (std::size_t row = 0; row < run.activities.size(); ++row) rowOfCode_.try_emplace(key(run.activities[row].code), row);
  }

  void invoice(const GlInvoice& inv) {
    GlTransaction& t = begin("Invoice", std::to_string(inv.number), inv.date, inv.client);
    receivables_ += inv.total;
    post(t, "Accounts Receivable", inv.total, run_.accounts.receivables);
    salesTax_ -= inv.tax;
    if (inv.tax != Currency()) post(t, "Sales Tax", -inv.tax, run_.accounts.salesTax);
    Currency allocated = inv.tax;
    for (const GlSlip& slip : inv.slips) {
      credit(t, slip.activity, slip.total);
      allocated += slip.total;
    }
    adjust(t, inv.total - allocated);
  }

  void payment(const GlPayment& pmt) {
    GlTransaction& t = begin("Payment", pmt.check, pmt.date, pmt.client);
    const Currency total = pmt.amount + pmt.fund + pmt.adjustment;
    cash_ += pmt.amount;
    prepaid_ += pmt.fund;
    adjustments_ += pmt.adjustment;
    if (pmt.amount != Currency()) post(t, "Cash", pmt.amount, run_.accounts.cash);
    if (pmt.fund != Currency()) post(t, "Prepaid Escrow", pmt.fund, run_.accounts.prepaid);
    if (pmt.adjustment != Currency()) post(t, "Adjustments", pmt.adjustment, run_.accounts.adjustments);
    if (run_.basis == GlBasis::Accrual) {
      receivables_ -= total;
      if (total != Currency()) post(t, "Accounts Receivable", -total, run_.accounts.receivables);
      return;
    }
    // Cash basis: each application takes its share of its invoice's tax and slips.
    Currency allocated;
    for (const GlApplication& applied : pmt.applied) {
      const auto found = run_.paid.find(applied.invoice);
      if (found == run_.paid.end() || found->second.total == Currency()) continue;
      const GlInvoice& inv = found->second;
      const Currency tax = ShareOf(inv.tax, applied.amount, inv.total);
      salesTax_ -= tax;
      allocated += tax;
      if (tax != Currency()) post(t, "Sales Tax", -tax, run_.accounts.salesTax);
      for (const GlSlip& slip : inv.slips) {
        const Currency part = ShareOf(slip.total, applied.amount, inv.total);
        credit(t, slip.activity, part);
        allocated += part;
      }
    }
    settle(t, total - allocated);
  }

  void deposit(const GlDeposit& dep) {
    GlTransaction& t = begin("Fund Deposit", dep.description, dep.date, dep.client);
    cash_ += dep.amount;
    prepaid_ -= dep.amount;
    post(t, "Cash", dep.amount, run_.accounts.cash);
    post(t, "Prepaid Escrow", -dep.amount, run_.accounts.prepaid);
  }

  GlJournal finish() {
    const GlAccounts& a = run_.accounts;
    line(a.receivables, "Accounts Receivable", receivables_);
    line(a.cash, "Cash", cash_);
    line(a.prepaid, "Prepaid Escrow", prepaid_);
    line(a.salesTax, "Sales Tax", salesTax_);
    line(a.adjustments, "Adjustments", adjustments_);
    for (std::size_t row = 0; row < run_.activities.size(); ++row) {
      const GlActivity& activity = run_.activities[row];
      line(activity.account, activity.code, activityAmounts_[row]);
      journal_.activityAmounts[activity.code] = activityAmounts_[row];
    }
    return std::move(journal_);
  }

 private:
  static std::string key(std::string_view code) {
    std::string upper = qn::Upper(code);
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    return upper;
  }

  GlTransaction& begin(std::string kind, std::string reference, data::TDateTime date, std::string client) {
    return journal_.detail.emplace_back(GlTransaction{std::move(kind), std::move(reference), date, std::move(client), {}});
  }

  void post(GlTransaction& t, std::string description, Currency amount, const std::string& account) {
    t.postings.push_back({std::move(description), amount, shown(account)});
  }

  // A revenue credit to the slip's activity; a code the work rows lack goes to the first
  // row, and with no rows at all to adjustments.
  void credit(GlTransaction& t, const std::string& code, Currency amount) {
    if (run_.activities.empty()) return adjust(t, amount);
    const auto found = rowOfCode_.find(key(code));
    lastRow_ = found == rowOfCode_.end() ? 0 : found->second;
    activityAmounts_[lastRow_] -= amount;
    post(t, run_.activities[lastRow_].code, -amount, run_.activities[lastRow_].account);
  }

  // What a payment's parts left of its total (rounding, or an application that booked no
  // slip) goes to the activity used last in the run, the first one when none was, unprinted.
  void settle(GlTransaction& t, Currency residue) {
    if (residue == Currency()) return;
    if (run_.activities.empty()) return adjust(t, residue);
    activityAmounts_[lastRow_] -= residue;
  }

  // What an invoice's parts do not explain of its total balances through adjustments.
  void adjust(GlTransaction& t, Currency residue) {
    if (residue == Currency()) return;
    adjustments_ -= residue;
    post(t, "Adjustments", -residue, run_.accounts.adjustments);
  }

  void line(const std::string& account, const std::string& description, Currency total) {
    if (total == Currency()) return;
    const bool debit = total > Currency();
    const Currency amount = debit ? total : -total;
    journal_.lines.push_back({shown(account), description, debit ? amount : Currency(), debit ? Currency() : amount});
    (debit ? journal_.debits : journal_.credits) += amount;
  }

  const GlRun& run_;
  GlJournal journal_;
  std::map<std::string, std::size_t> rowOfCode_;
  std::vector<Currency> activityAmounts_;
  std::size_t lastRow_ = 0;  // the activity used last in the run; the first until one is
  Currency receivables_, cash_, prepaid_, salesTax_, adjustments_;
};

}  // namespace

GlBasis GlBasisOf(int accountingType) { return accountingType == 2 ? GlBasis::Accrual : GlBasis::Cash; }

Currency ShareOf(Currency value, Currency part, Currency whole) {
  if (whole == Currency()) return Currency();
  // In cents: value × part / (whole × 100), half away from zero.
  Wide numerator = static_cast<Wide>(value.Units()) * part.Units();
  Wide denominator = static_cast<Wide>(whole.Units()) * (Currency::kScale / 100);
  const bool negative = (numerator < 0) != (denominator < 0);
  if (numerator < 0) numerator = -numerator;
  if (denominator < 0) denominator = -denominator;
  const Wide cents = (2 * numerator + denominator) / (2 * denominator);
  constexpr Wide kMaxCents = INT64_MAX / 100;
  if (cents > kMaxCents) throw std::overflow_error("An amount is out of range.");
  const std::int64_t units = static_cast<std::int64_t>(cents) * 100;
  return Currency::FromUnits(negative ? -units : units);
}

GlJournal ComputeGlJournal(const GlRun& run) {
  JournalBuilder builder(run);
  if (run.basis == GlBasis::Accrual)
    for (const GlInvoice& inv : run.invoices) builder.invoice(inv);
  for (const GlPayment& pmt : run.payments) builder.payment(pmt);
  for (const GlDeposit& dep : run.deposits) builder.deposit(dep);
  return builder.finish();
}

std::string GlEntryFileText(const GlJournal& journal) {
  // An amount's money text reduced to its digits and point: always "." whatever the locale.
  const auto amount = [](Currency value) { return value.RoundedToCents().ToString(2); };
  std::string text = "Account Number,Debit Amount,Credit Amount\r\n";
  for (const GlJournalLine& line : journal.lines) {
    if (HoldsSeparator(line.account, kAccountField))
      throw std::runtime_error(ExportRecordRefusal("account", line.description, kAccountField, "glentry.txt"));
    text += line.account + "," + amount(line.debit) + "," + amount(line.credit) + "\r\n";
  }
  return text;
}

}  // namespace company::billing
