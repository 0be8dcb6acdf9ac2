/*
 * Carries one client's payment from entry to save. A per-user copy of the invoice template holds
 * the client's invoices and credits that still have an unpaid amount; BeginPayment fills it,
 * AutoApply, ApplyCredits, SetPay and SetAmountToApply set each row's amount and tick, and
 * PaymentRefusal checks the entry. SavePayment locks the ticked invoices, then the next payment
 * number, with the client already in edit, before one transaction writes the new unpaid totals,
 * the payment header and lines, any fund records and the client's funds balance. The row helpers
 * act on the work table's current row, and ForEachRow returns the cursor to where it was.
 */
#include "company/billing/payment.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "company/catalogue.h"
#include "company/file_copy.h"
#include "company/file_errors.h"
#include "company/helpers.h"
#include "company/number_search.h"
#include "company/slip_number.h"
#include "company/table_files.h"
#include "company/transaction.h"
#include "company/user_files.h"
#include "engine/index/semaphore.h"
#include "engine/storage/locks.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"
#include "platform/os/errors.h"

namespace company::billing {
namespace {

using data::Currency;

Currency Unpaid(data::DataSet& row) { return row.FieldByName("INV_UTOTAL").AsCurrency(); }
Currency Amount(data::DataSet& row) { return row.FieldByName(kApplyField).AsCurrency(); }
bool Ticked(data::DataSet& row) { return row.FieldByName(kPayField).AsBoolean(); }

// The amount within the row's room: 0 up to an invoice's unpaid amount, down to a credit's.
Currency WithinRoom(Currency unpaid, Currency amount) {
  // Unpaid 50: amount 70 gives 50 and -5 gives 0; credit unpaid -30: amount -40 gives -30 and 10
  // gives 0.
  return unpaid >= Currency() ? std::clamp(amount, Currency(), unpaid) : std::clamp(amount, unpaid, Currency());
}

void SetRow(data::DataSet& row, Currency amount) {
  // Edit and Post sit in one try so a throw cancels the edit before it is rethrown, leaving the
  // row out of edit state.
  row.Edit();
  try {
    row.FieldByName(kApplyField).SetAsCurrency(amount);
    // The tick follows the amount: any non-zero amount ticks the row, zero clears it.
    row.FieldByName(kPayField).SetAsBoolean(amount != Currency());
    row.Post();
  } catch (...) {
    row.Cancel();
    throw;
  }
}

// Visits every row and comes back to the row the walk started on.
void ForEachRow(data::DataSet& work, const std::function<void()>& visit) {
  // An empty set returns before a bookmark is taken, and nothing is visited.
  if (work.IsEmpty()) return;
  const data::Bookmark start = work.GetBookmark();
  // Controls stay disabled through the walk and are enabled again on both the normal and the
  // throwing path.
  work.DisableControls();
  try {
    for (work.First(); !work.Eof(); work.Next()) visit();
    // The cursor returns to the start only when the walk completes; after a throw it stays on the
    // row that failed.
    work.GotoBookmark(start);
  } catch (...) {
    work.EnableControls();
    throw;
  }
  work.EnableControls();
}

// What the other rows leave of the total for the current row.
Currency LeftForRow(data::DataSet& work, Currency totalToApply) {
  // Unapplied subtracts every row, this one included, so its own amount is added back: total 100,
  // this row 30 and another 50 leave 100 - 80 + 30 = 50.
  return Unapplied(work, totalToApply) + Amount(work);
}

// Invoice numbers are held as doubles; they are cast to integers for the text of messages.
std::string InvoiceText(double number) { return IntText(static_cast<std::int64_t>(number)); }

// A ticked row of the save: its invoice is found and locked on the holder before anything is
// written, then changed through a second component that shares the holder's lock.
struct TickedRow {
  // Kept by invoice number, since the save searches the invoice table for each one.
  double invoice = 0;
  Currency amount;
};

void StageFund(Transaction& transaction, qn::TQnTable& fund, const std::string& client, data::TDateTime date,
               const std::string& description, Currency amount) {
  // Appends one fund record, posted with status 1 and not yet printed on a statement, and stages
  // it for the commit.
  fund.Append();
  fund.FieldByName("CLIENT").SetAsString(client);
  fund.FieldByName("DATE").SetAsDateTime(date);
  fund.FieldByName("DESC").SetAsString(description);
  fund.FieldByName("AMOUNT").SetAsCurrency(amount);
  fund.FieldByName("POSTEDSTAT").SetAsInteger(1);
  fund.FieldByName("STMTPRINT").SetAsBoolean(false);
  transaction.StageAppend(fund);
}

// The client's funds balance moved by `change`, written with the client's edit (which holds
// its lock) when the transaction commits.
void StageFundBalance(Transaction& transaction, qn::TQnTable& clients, Currency change) {
  clients.FieldByName("FUNDBAL").SetAsCurrency(clients.FieldByName("FUNDBAL").AsCurrency() + change);
  transaction.StageEdit(clients);
}

// The user's file ID leads the name, so each user gets a separate copy of the table.
std::string WorkTableName(const Session& session) { return UserFileId(session).value_or("") + "_Invoicewk"; }

std::filesystem::path WorkTablePath(const Session& session, const char* extension) {
  return (session.CompanyFolder / (session.CompanyPrefix + "_" + WorkTableName(session) + extension)).string();
}

}  // namespace

void DeletePaymentWorkTable(const Session& session) {
  // Removal only runs for a user with a file ID, and its outcome is not checked.
  if (UserFileId(session)) RemoveTableFiles(WorkTablePath(session, ".dbf"));
}

bool OpenPaymentWorkTable(const Session& session, qn::TQnTable& work, std::string& refusal) {
  // Every such user would share one work table.
  if (!UserFileId(session)) {
    refusal = UserFileIdProblem(session);
    return false;
  }
  // Any earlier copy is removed first so the template copy lands on no old file.
  DeletePaymentWorkTable(session);
  refusal.clear();
  try {
    CopyFileContents(session.InstalledFolder / "Startfiles/Invoice.dbf", WorkTablePath(session, ".dbf"));
  } catch (const FileCopyError& error) {
    // A full disk gets its own advice; any other copy failure reports the error's message, and the
    // partial copy is removed.
    refusal = error.dosError() == os::kDiskFull ? kDiskFullAdvice : error.what();
    DeletePaymentWorkTable(session);
    return false;
  }
  // Deleted records are hidden, so rows EmptyWorkTable deletes drop out of later walks.
  work.HideDeletedRecs = true;
  if (!OpenInvoiceLikeTable(session, work, WorkTableName(session))) return false;
  try {
    // An index failure leaves the table open without the order the work needs, so it is closed and
    // its file removed.
    work.SetIndexName("INV_CLIENT");
  } catch (const std::exception& error) {
    // Opened without the index it could not be given.
    qn::ErrorCode = 0;
    refusal = error.what();
    work.Close();
    DeletePaymentWorkTable(session);
    return false;
  }
  return true;
}

PaymentStart BeginPayment(qn::TQnTable& clients, qn::TQnTable& invoices, data::DataSet& work) {
  // The client goes into edit before anything else, and every failure below cancels that edit
  // before rethrowing.
  TryEdit(clients, true);
  PaymentStart start;
  try {
    const std::string client = clients.FieldByName("NUMBER").AsString();
    start.fundBalance = clients.FieldByName("FUNDBAL").AsCurrency();
    work.DisableControls();
    EmptyWorkTable(work);
    invoices.SetIndexName("INV_CLIENT");
    const std::string key = invoices.KeyOf({{"INV_CLIENT", client}});
    // FindKey lands on the client's first invoice and the loop stops at another client's; unpaid
    // 100, 0 and -20 give two rows and a receivable of 80.
    if (invoices.FindKey(key))
      for (; !invoices.Eof() && invoices.FieldByName("INV_CLIENT").AsString() == client; invoices.Next()) {
        const Currency unpaid = Unpaid(invoices);
        if (unpaid == Currency()) continue;
        start.receivable += unpaid;
        work.Append();
        // A failed copy cancels the pending append before throwing, so no half-filled row is
        // posted.
        if (!CopyRecord(invoices, work)) {
          work.Cancel();
          throw std::runtime_error("The invoices could not be copied to the work table.");
        }
        // Each copied row starts with nothing applied and unticked, whatever the copy carried into
        // those fields.
        work.FieldByName(kApplyField).SetAsCurrency(Currency());
        work.FieldByName(kPayField).SetAsBoolean(false);
        work.Post();
      }
    work.First();
  } catch (...) {
    work.EnableControls();
    clients.Cancel();
    throw;
  }
  work.EnableControls();
  return start;
}

void EmptyWorkTable(data::DataSet& work) {
  // The loop has no Next because Delete itself moves off the deleted row; it ends once the table
  // is empty.
  for (work.First(); !work.Eof();) work.Delete();
}

Currency AppliedTotal(data::DataSet& work) {
  Currency sum;
  ForEachRow(work, [&] { sum += Amount(work); });
  return sum;
}

// A negative result means more is applied than the entry brings in.
Currency Unapplied(data::DataSet& work, Currency totalToApply) { return totalToApply - AppliedTotal(work); }

void AutoApply(data::DataSet& work, Currency totalToApply) {
  Currency available = totalToApply;
  ForEachRow(work, [&] {
    // Applied credits carry negative amounts, so subtracting them raises what is available: total
    // 100 and a credit applied at -20 give 120.
    if (Unpaid(work) < Currency()) available -= Amount(work);
  });
  ForEachRow(work, [&] {
    const Currency unpaid = Unpaid(work);
    if (unpaid < Currency()) return;
    // Invoices are filled in walk order, each up to its unpaid amount: 120 over invoices of 100
    // and 50 gives 100 and 20, and a later row gets 0 and is unticked.
    const Currency amount = WithinRoom(unpaid, std::min(unpaid, available));
    SetRow(work, amount);
    available -= amount;
  });
}

void ApplyCredits(data::DataSet& work) {
  ForEachRow(work, [&] {
    // Each credit is applied in full at its negative unpaid amount; invoice rows are left as they
    // are.
    if (Unpaid(work) < Currency()) SetRow(work, Unpaid(work));
  });
}

void SetPay(data::DataSet& work, bool pay, Currency totalToApply) {
  const Currency unpaid = Unpaid(work);
  // Ticking an invoice applies its unpaid amount or what the other rows leave, whichever is less
  // and never below 0 (unpaid 80, left 50 gives 50); a ticked credit takes its full negative
  // amount.
  SetRow(work, pay ? WithinRoom(unpaid, std::min(unpaid, LeftForRow(work, totalToApply))) : Currency());
}

Currency SetAmountToApply(data::DataSet& work, Currency typed, Currency totalToApply) {
  const Currency unpaid = Unpaid(work);
  Currency amount = WithinRoom(unpaid, typed);
  // An invoice row is further capped by what the other rows leave, floored at 0: unpaid 80, typed
  // 90, left 60 gives 60; a credit only keeps within its room.
  if (unpaid >= Currency()) amount = std::min(amount, std::max(Currency(), LeftForRow(work, totalToApply)));
  SetRow(work, amount);
  return amount;
}

Currency CapFunds(Currency typed, Currency fundBalance, bool& capped) {
  // Funds asked above the balance are cut to it: 150 against 100 gives 100 with capped true.
  capped = typed > fundBalance;
  return capped ? fundBalance : typed;
}

std::string PaymentRefusal(data::DataSet& work, const PaymentEntry& entry) {
  // Checks run in order: negative amounts, then over-application, then an empty entry; the first
  // met is returned.
  if (entry.check < Currency() || entry.funds < Currency() || entry.adjustment < Currency()) return kNegativeAmounts;
  if (Unapplied(work, entry.total()) < Currency()) return kOverApplied;
  int ticked = 0;
  ForEachRow(work, [&] { ticked += Ticked(work) ? 1 : 0; });
  // A zero total passes only with two or more ticked rows.
  if (entry.total() == Currency() && ticked < 2) return kNothingEntered;
  return {};
}

std::string DepositQuestion(const Terminology& terms) {
  return "The Payments entered have not been fully applied.  Do you want to deposit the unapplied amount to the "
         "Funds Balance for this " +
         terms.TermClient + "?";
}

SavedPayment SavePayment(const Session& session, qn::TQnTable& clients, data::DataSet& work,
                         const PaymentEntry& entry) {
  const std::string client = clients.FieldByName("NUMBER").AsString();
  // Only a positive unapplied remainder is deposited: total 100 with 70 applied gives 30.
  const Currency deposit = std::max(Currency(), Unapplied(work, entry.total()));
  std::vector<TickedRow> rows;
  // The ticked rows are gathered before any company table is opened or locked.
  ForEachRow(work, [&] {
    if (Ticked(work)) rows.push_back({work.FieldByName("INV_NUMBER").AsFloat(), Amount(work)});
  });

  // Every lock first: the ticked invoices, then the next payment number, then the client.
  const std::string notSaved = "  The payment was not saved.";
  qn::TQnTable invoices("TblInvoice"), headers("TblPaymentH"), lines("TblPaymentD"), funds("TblFund");
  invoices.HideDeletedRecs = true;
  if (!OpenInvoiceTable(session, invoices) || !OpenPaymentHTable(session, headers) || !OpenPaymentDTable(session, lines) ||
      !OpenFundTable(session, funds))
    return {0, "The payment tables could not be opened." + notSaved};
  Transaction transaction(session, "payment");
  long number = 1;
  try {
    invoices.SetIndexName("INV_NUMBER");
    for (const TickedRow& row : rows) {
      // Each invoice is looked up again in the company table, so one gone or now under another
      // client refuses the whole save; returning before Commit leaves the staged changes
      // uncommitted.
      if (!FindNumber(invoices, "INV_NUMBER", static_cast<std::int64_t>(row.invoice), "invoice"))
        return {0, "Invoice " + InvoiceText(row.invoice) + " no longer exists." + notSaved};
      if (invoices.FieldByName("INV_CLIENT").AsString() != client)
        return {0, "Invoice " + InvoiceText(row.invoice) + " is not an invoice of this " + session.Terms.TermClient + "." + notSaved};
      if (!transaction.Lock(invoices, "Waiting for an invoice another user is editing..."))
        return {0, "Invoice " + InvoiceText(row.invoice) + " is in use by another user or window." + notSaved};
      invoices.Edit();
      // The new unpaid total comes from the locked company record, not the work copy: 100 less 60
      // applied gives 40.
      invoices.FieldByName("INV_UTOTAL").SetAsCurrency(Unpaid(invoices) - row.amount);
      transaction.StageEdit(invoices);
    }
    // The number is read under PaymentH's append lock, which the transaction's append of
    // its record gives back: two workstations never take the same number.
    if (!transaction.LockAppends(headers, "Waiting for the next payment number..."))
      return {0, "The next payment number is in use by another user.  Please try again in a moment." + notSaved};
    headers.SetIndexName("PMT_UNIQUE");
    // Last on PMT_UNIQUE reaches the highest number; an empty table keeps the number 1.
    headers.Last();
    if (!headers.IsEmpty()) number = static_cast<long>(headers.FieldByName("PMT_UNIQUE").AsFloat()) + 1;
    headers.Append();
    headers.FieldByName("PMT_UNIQUE").SetAsFloat(static_cast<double>(number));
    headers.FieldByName("PMT_CLIENT").SetAsString(client);
    headers.FieldByName("PMT_CHECK").SetAsString(entry.reference);
    headers.FieldByName("PMT_DESC").SetAsString(entry.description);
    headers.FieldByName("PMT_DATE").SetAsDateTime(entry.date);
    headers.FieldByName("PMT_AMOUNT").SetAsCurrency(entry.check);
    headers.FieldByName("PMT_ADJ").SetAsCurrency(entry.adjustment);
    // The net movement of funds: what was used less what was deposited.
    headers.FieldByName("PMT_FUND").SetAsCurrency(entry.funds - deposit);
    headers.FieldByName("POSTEDSTAT").SetAsInteger(0);
    headers.FieldByName("PMT_TYPE").SetAsInteger(1);
    headers.FieldByName("STMTPRINT").SetAsBoolean(false);
    transaction.StageAppend(headers);
    // Each ticked row gets one line under the header's number with the amount applied to its
    // invoice.
    for (const TickedRow& row : rows) {
      lines.Append();
      lines.FieldByName("UNIQUE").SetAsFloat(static_cast<double>(number));
      lines.FieldByName("INVNUM").SetAsFloat(row.invoice);
      lines.FieldByName("AMTPOSTED").SetAsCurrency(row.amount);
      transaction.StageAppend(lines);
    }
    if (deposit != Currency())
      StageFund(transaction, funds, client, entry.date, "Deposit to Funds - Ref:" + entry.reference, deposit);
    // Funds used are recorded as a negative fund entry.
    if (entry.funds != Currency()) StageFund(transaction, funds, client, entry.date, "Payment from Funds", -entry.funds);
    // The balance moves by the deposit less the funds used: 30 deposited and 40 used give -10.
    StageFundBalance(transaction, clients, deposit - entry.funds);
    transaction.Commit();
  } catch (const TransactionRefused& refusal) {
    return {0, refusal.what() + notSaved};
  } catch (const NumberMismatch& mismatch) {
    return {0, mismatch.what() + notSaved};
  }
  // Every refusal above returns number 0; a saved payment returns the number it took.
  return {number, {}};
}

void PostReceivedFunds(const Session& session, qn::TQnTable& clients, qn::TQnTable& fund) {
  Transaction transaction(session, "receipt of funds");
  fund.UpdateRecord();  // the amount as the bound edits leave it
  const Currency amount = fund.FieldByName("AMOUNT").AsCurrency();
  transaction.StageAppend(fund);
  // The balance moves by the same amount the appended fund row holds, and both are written by one
  // commit.
  StageFundBalance(transaction, clients, amount);
  transaction.Commit();
}

}  // namespace company::billing
