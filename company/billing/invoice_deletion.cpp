/*
 * Deletes one invoice and reverses its billing within one transaction. DeleteInvoiceReversing
 * holds the client record in edit, then DeleteLocked opens the slip, project, invoice and archive
 * tables and checks that the invoice exists, belongs to that client and is unpaid. It stages the
 * invoice's deletion, puts each billed slip back to status 2 with invoice -1, lowers each
 * project's hours and charges by its slips' sums, and deletes the archived header and lines. Every
 * record is locked before it is staged; the first lock that fails returns its message before
 * Commit. The client record is posted only when the result is empty, and cancelled otherwise.
 */
#include "company/billing/invoice_deletion.h"

#include <map>
#include <utility>
#include <vector>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/number_search.h"
#include "company/transaction.h"

namespace company::billing {
namespace {

using data::Currency;

// Sums of one project's billed slips, keyed by client and project code, to subtract from
// PJ_TOTHOUR and PJ_TOTCHG.
struct ProjectChange {
  Currency hours, total;
};

// The deletion proper, with the client locked; empty when done, else why nothing changed.
std::string DeleteLocked(const Session& session, const std::string& client, long invoice) {
  const std::string number = IntText(invoice);
  // Appended to the name of whichever record could not be locked.
  const std::string inUse = " is in use by another user or window.  The invoice was not deleted.";
  qn::TQnTable slips("TblSlip"), projects("TblProject"), invoices("TblInvoice"), headers("TblArchiveH"),
      lines("TblArchiveD");
  for (qn::TQnTable* t : {&slips, &projects, &invoices, &headers, &lines}) t->HideDeletedRecs = true;
  if (!OpenSlipTable(session, slips) || !OpenProjectTable(session, projects) || !OpenInvoiceTable(session, invoices) ||
      !OpenArchiveHTable(session, headers) || !OpenArchiveDTable(session, lines))
    return "The tables of the invoice could not be opened.  The invoice was not deleted.";
  Transaction transaction(session, "invoice deletion");
  // Locks the current record through the transaction so that the staged changes can later be
  // written; false when another holder keeps it.
  const auto lock = [&](qn::TQnTable& table) { return transaction.Lock(table, "Waiting for a record another user is editing..."); };

  invoices.SetIndexName("INV_NUMBER");
  if (!FindNumber(invoices, "INV_NUMBER", invoice, "invoice")) return "Invoice " + number + " no longer exists.";
  if (invoices.FieldByName("INV_CLIENT").AsString() != client)
    return "Invoice " + number + " is not an invoice of this " + session.Terms.TermClient + ".  The invoice was not deleted.";
  if (!lock(invoices)) return "Invoice " + number + inUse;
  // A payment leaves the unpaid amount below the original total, e.g. a total of 100 with 40
  // unpaid is refused. The check comes after the lock, so it reads the record as it stands once
  // held.
  if (invoices.FieldByName("INV_UTOTAL").AsCurrency() != invoices.FieldByName("INV_OTOTAL").AsCurrency())
    return kInvoicePaid;
  // Only staged here; nothing is written until Commit.
  transaction.StageDelete(invoices);

  // Its slips back to Ready to Bill, their projects' totals down. The walk gives the slips;
  // each is changed where it lies, as its change moves it out of the walk.
  std::map<std::pair<std::string, std::string>, ProjectChange> projectChanges;
  std::vector<int> billed;
  slips.SetIndexName("SL_INVOICE");
  ForEachWithNumber(slips, "SL_INVOICE", invoice, "invoice", [&] { billed.push_back(slips.RecNo()); });
  // With no index, SetRecNo reaches each slip by its physical record number, whatever its
  // SL_INVOICE becomes.
  slips.SetIndexName("");
  for (int record : billed) {
    slips.SetRecNo(record);
    if (!lock(slips)) return "Slip " + IntText(slips.FieldByName("SL_NUMBER").AsInteger()) + inUse;
    // A slip with no project still goes back to Ready to Bill; it just adds nothing to a project's
    // change.
    if (const std::string project = slips.FieldByName("SL_PROJECT").AsString(); !project.empty()) {
      // E.g. slips of PAYCO/AUDIT with 1.5 hours and 150, and 1 hour and 100, sum to 2.5 and 250.
      ProjectChange& change = projectChanges[{slips.FieldByName("SL_CLIENT").AsString(), project}];
      change.hours += slips.FieldByName("SL_HOURS").AsCurrency();
      change.total += slips.FieldByName("SL_TOTAL").AsCurrency();
    }
    slips.Edit();
    slips.FieldByName("SL_STATUS").SetAsInteger(2);
    slips.FieldByName("SL_INVOICE").SetAsInteger(-1);
    transaction.StageEdit(slips);
  }
  projects.SetIndexName("CLIENT_COD");
  for (const auto& [key, change] : projectChanges) {
    // A project that can no longer be found is skipped; its slips are still reset.
    if (!projects.FindKey(projects.KeyOf({{"PJ_CLIENT", key.first}, {"PJ_CODE", key.second}}))) continue;
    if (!lock(projects)) return "The " + session.Terms.TermProject + " " + key.second + inUse;
    projects.Edit();
    projects.FieldByName("PJ_TOTHOUR").SetAsCurrency(projects.FieldByName("PJ_TOTHOUR").AsCurrency() - change.hours);
    projects.FieldByName("PJ_TOTCHG").SetAsCurrency(projects.FieldByName("PJ_TOTCHG").AsCurrency() - change.total);
    transaction.StageEdit(projects);
  }

  // Its archived copy goes.
  headers.SetIndexName("INV_NUMBER");
  // An invoice with no archived header is not refused.
  if (FindNumber(headers, "INV_NUMBER", invoice, "invoice")) {
    if (!lock(headers)) return "The archived copy of invoice " + number + inUse;
    transaction.StageDelete(headers);
  }
  lines.SetIndexName("SL_INVOICE");
  bool linesLocked = true;
  ForEachWithNumber(lines, "SL_INVOICE", invoice, "invoice", [&] {
    // After the first failed lock, the short-circuit keeps linesLocked false, so no further line
    // is locked or staged while the walk finishes.
    linesLocked = linesLocked && lock(lines);
    if (linesLocked) transaction.StageDelete(lines);
  });
  if (!linesLocked) return "The archived copy of invoice " + number + inUse;
  try {
    transaction.Commit();
  } catch (const TransactionRefused& refusal) {
    // Commit's refusal message becomes the result; other exceptions pass to the caller.
    return refusal.what();
  }
  return {};
}

}  // namespace

std::string DeleteInvoiceReversing(const Session& session, qn::TQnTable& clients, long invoice) {
  // Holding the client record in edit is the client lock; a failure returns at once, before any
  // invoice table is opened.
  if (!TryEdit(clients, false)) return "The " + session.Terms.TermClient + " record is locked.  Try again later.";
  std::string refusal;
  try {
    refusal = DeleteLocked(session, clients.FieldByName("NUMBER").AsString(), invoice);
  } catch (const NumberMismatch& mismatch) {
    // Searching by number can raise NumberMismatch; its message becomes an ordinary refusal.
    refusal = std::string(mismatch.what()) + "  The invoice was not deleted.";
  } catch (...) {
    // Any other exception cancels the client edit first, so the lock is released before it
    // propagates.
    clients.Cancel();
    throw;
  }
  // Posting or cancelling here releases the client lock on both paths.
  refusal.empty() ? clients.Post() : clients.Cancel();
  return refusal;
}

}  // namespace company::billing
