#pragma once
// One payment transaction of one client: a check, funds taken from the client's funds on
// account and an adjustment, applied to the client's open invoices, and its save.
//
// The rows live in the user's work table (Invoice layout, one row per open invoice):
// INV_MISC11 is the "Pay" tick and INV_MISC8 the amount to apply. A row's amount never
// leaves the room between nothing and its unpaid amount (an invoice takes 0 up to what it
// owes, a credit 0 down to its negative amount), and a row without an amount is unticked,
// so the rows never apply money that was not entered. What is left, the unapplied amount,
// is always the total to apply less what the rows apply.
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "platform/data/currency.h"
#include "platform/data/data_set.h"
#include "platform/data/date_time.h"

namespace company::billing {

inline constexpr const char* kPayField = "INV_MISC11";
inline constexpr const char* kApplyField = "INV_MISC8";

// The user's work table, CompanyFolder / (CompanyPrefix + "_" + CurrentUserID +
// "_Invoicewk.dbf"): made anew from the Invoice template (an old one and its index deleted
// first) and opened. One per user, so several users receive payments at once. False when it
// cannot be made or opened: `refusal` then says why (UserFileIdProblem for a user whose ID
// names no file, or why the table could not be made), for the caller's warning, and is empty
// when the catalogue has shown why it could not be opened.
bool OpenPaymentWorkTable(const Session& session, qn::TQnTable& work, std::string& refusal);
// Deletes the work table's files; a file that cannot be deleted is left.
void DeletePaymentWorkTable(const Session& session);

struct PaymentStart {
  data::Currency receivable;  // the client's open balance
  data::Currency fundBalance;  // FUNDBAL: the most the payment may take from funds
};

// Opens the transaction of the client `clients` stands on: puts the client into edit, which
// locks it for the whole transaction (the table's error passes on when another user or
// window holds it, and nothing else happens), empties the work table and fills it with
// copies of the client's invoices that have something unpaid, in the order of `invoices`'
// INV_CLIENT tag, nothing applied.
PaymentStart BeginPayment(qn::TQnTable& clients, qn::TQnTable& invoices, data::DataSet& work);

// Deletes every row of the work table.
void EmptyWorkTable(data::DataSet& work);

// What the rows apply, summed.
data::Currency AppliedTotal(data::DataSet& work);
// The total to apply less what the rows apply.
data::Currency Unapplied(data::DataSet& work, data::Currency totalToApply);

// Spreads what the total leaves after the ticked credits over the invoices in row order,
// each up to its unpaid amount; invoices it does not reach are unticked. Credits stay.
void AutoApply(data::DataSet& work, data::Currency totalToApply);
// Ticks every credit with its whole negative amount.
void ApplyCredits(data::DataSet& work);
// The "Pay" tick of the current row: ticked, the row takes what it can of the unapplied
// amount (a credit: all of it); unticked, nothing.
void SetPay(data::DataSet& work, bool pay, data::Currency totalToApply);
// An amount typed into the current row: kept within the row's room and, for an invoice,
// within the unapplied amount plus what the row applied before. Returns the amount kept.
data::Currency SetAmountToApply(data::DataSet& work, data::Currency typed, data::Currency totalToApply);

// The funds to apply as typed, at most the fund balance; `capped` tells whether it was cut.
data::Currency CapFunds(data::Currency typed, data::Currency fundBalance, bool& capped);

struct PaymentEntry {
  std::string reference, description;  // the check or reference number, the description
  data::TDateTime date = 0;
  data::Currency check, funds, adjustment;
  data::Currency total() const { return check + funds + adjustment; }
};

inline constexpr const char* kNegativeAmounts = "The Adjustment, Check && Funds Amounts cannot be negative.";
inline constexpr const char* kNothingEntered =
    "No Check, Adjustment or Funds Amounts have been entered for this transaction.";
inline constexpr const char* kOverApplied =
    "More has been applied to the invoices than the Total to Apply.  Please lower the amounts applied.";

// Why the entry cannot be saved as it stands, or empty. A transaction of nothing may still
// apply credits against invoices (two ticked rows at least).
std::string PaymentRefusal(data::DataSet& work, const PaymentEntry& entry);
// The question asked before a remainder is deposited to the client's funds.
std::string DepositQuestion(const Terminology& terms);

struct SavedPayment {
  long number = 0;      // PMT_UNIQUE; 0 when refused
  std::string refusal;  // why nothing was written; empty when saved
};

// Saves the transaction the user accepted (PaymentRefusal empty, the deposit agreed): the
// client's fund balance, its Fund movements (a deposit of the unapplied amount, the funds
// used), the PaymentH record under the next PMT_UNIQUE, one PaymentD per ticked row and the
// lowered unpaid amounts of those invoices. `clients` stands on the client in edit (from
// BeginPayment); the save ends that edit. One transaction: every ticked invoice is locked,
// and the next payment number taken under PaymentH's append lock, before anything is
// written; when one cannot be had nothing is written, the client stays in edit and the
// refusal says which record is in use. An apply the disk cut short raises
// TransactionIncomplete (the next open of the tables completes it).
SavedPayment SavePayment(const Session& session, qn::TQnTable& clients, data::DataSet& work,
                         const PaymentEntry& entry);

// Posts the Fund row `fund` (appended for the client `clients` stands on, in edit, with its
// CLIENT, DATE, AMOUNT and DESC filled) and raises the client's FUNDBAL by its amount, as one
// transaction; the client's edit ends with it. Raises TransactionRefused when nothing could
// be written.
void PostReceivedFunds(const Session& session, qn::TQnTable& clients, qn::TQnTable& fund);

}  // namespace company::billing
