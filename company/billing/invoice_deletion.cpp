#include "company/billing/invoice_deletion.h"

#include <set>
#include <utility>
#include <vector>

#include "company/catalogue.h"
#include "company/helpers.h"
#include "engine/storage/locks.h"
#include "engine/storage/runtime.h"
#include "engine/storage/work_area.h"

namespace company::billing {
namespace {

using data::Currency;

bool LockCurrent(qn::TQnTable& table) {
  qn::Select(table.AreaNumber());
  return qn::RLock();
}

struct BilledSlip {
  std::string number, client, project;
  Currency hours, total;
};

// The deletion proper, with the client locked; empty when done, else why nothing changed.
std::string DeleteLocked(const Session& session, long invoice) {
  const std::string number = IntText(invoice);
  const std::string inUse = " is in use by another user or window.  The invoice was not deleted.";
  qn::TQnTable slipLocks("TblSlipShadow"), slips("TblSlip"), projectLocks("TblProjectLocks"), projects("TblProject"),
      invoices("TblInvoice"), headers("TblArchiveH"), lines("TblArchiveD");
  for (qn::TQnTable* t : {&slipLocks, &slips, &projectLocks, &projects, &invoices, &headers, &lines})
    t->HideDeletedRecs = true;
  if (!OpenSlipTable(session, slipLocks) || !OpenSlipTable(session, slips) ||
      !OpenProjectTable(session, projectLocks) || !OpenProjectTable(session, projects) ||
      !OpenInvoiceTable(session, invoices) || !OpenArchiveHTable(session, headers) ||
      !OpenArchiveDTable(session, lines))
    return "The tables of the invoice could not be opened.  The invoice was not deleted.";

  // Every record first, each locked.
  invoices.SetIndexName("INV_NUMBER");
  if (!invoices.FindKey(invoices.KeyOf({{"INV_NUMBER", number}}))) return "Invoice " + number + " no longer exists.";
  if (!LockCurrent(invoices)) return "Invoice " + number + inUse;
  if (invoices.FieldByName("INV_UTOTAL").AsCurrency() != invoices.FieldByName("INV_OTOTAL").AsCurrency())
    return kInvoicePaid;

  std::vector<BilledSlip> billed;
  slipLocks.SetIndexName("SL_INVOICE");
  const std::string slipKey = slipLocks.KeyOf({{"SL_INVOICE", number}});
  slipLocks.SetRange(slipKey, slipKey);
  for (slipLocks.First(); !slipLocks.Eof(); slipLocks.Next()) {
    BilledSlip slip{IntText(slipLocks.FieldByName("SL_NUMBER").AsInteger()),
                    slipLocks.FieldByName("SL_CLIENT").AsString(), slipLocks.FieldByName("SL_PROJECT").AsString(),
                    slipLocks.FieldByName("SL_HOURS").AsCurrency(), slipLocks.FieldByName("SL_TOTAL").AsCurrency()};
    if (!LockCurrent(slipLocks)) return "Slip " + slip.number + inUse;
    billed.push_back(std::move(slip));
  }
  projectLocks.SetIndexName("CLIENT_COD");
  std::set<std::pair<std::string, std::string>> lockedProjects;
  for (const BilledSlip& slip : billed) {
    if (slip.project.empty() || !lockedProjects.insert({slip.client, slip.project}).second) continue;
    if (!projectLocks.FindKey(projectLocks.KeyOf({{"PJ_CLIENT", slip.client}, {"PJ_CODE", slip.project}}))) continue;
    if (!LockCurrent(projectLocks)) return "The " + session.Terms.TermProject + " " + slip.project + inUse;
  }
  headers.SetIndexName("INV_NUMBER");
  const bool archived = headers.FindKey(headers.KeyOf({{"INV_NUMBER", number}}));
  if (archived && !LockCurrent(headers)) return "The archived copy of invoice " + number + inUse;
  std::vector<data::Bookmark> archivedLines;
  lines.SetIndexName("SL_INVOICE");
  lines.SetRange(slipKey, slipKey);
  for (lines.First(); !lines.Eof(); lines.Next()) {
    if (!LockCurrent(lines)) return "The archived copy of invoice " + number + inUse;
    archivedLines.push_back(lines.GetBookmark());
  }

  // Then the writes, each under the lock taken above.
  slips.LockHolder = &slipLocks;
  slips.SetIndexName("SL_NUMBER");
  projects.LockHolder = &projectLocks;
  projects.SetIndexName("CLIENT_COD");
  for (const BilledSlip& slip : billed) {
    if (!slips.FindKey(slips.KeyOf({{"SL_NUMBER", slip.number}}))) continue;
    slips.Edit();
    slips.FieldByName("SL_STATUS").SetAsInteger(2);
    slips.FieldByName("SL_INVOICE").SetAsInteger(-1);
    slips.Post();
    if (slip.project.empty() ||
        !projects.FindKey(projects.KeyOf({{"PJ_CLIENT", slip.client}, {"PJ_CODE", slip.project}})))
      continue;
    projects.Edit();
    projects.FieldByName("PJ_TOTHOUR").SetAsCurrency(projects.FieldByName("PJ_TOTHOUR").AsCurrency() - slip.hours);
    projects.FieldByName("PJ_TOTCHG").SetAsCurrency(projects.FieldByName("PJ_TOTCHG").AsCurrency() - slip.total);
    projects.Post();
  }
  if (archived) headers.Delete();
  lines.CancelRange();
  for (const data::Bookmark& line : archivedLines) {
    lines.GotoBookmark(line);
    lines.Delete();
  }
  invoices.Delete();
  return {};
}

}  // namespace

std::string DeleteInvoiceReversing(const Session& session, qn::TQnTable& clients, long invoice) {
  if (!TryEdit(clients, false)) return "The " + session.Terms.TermClient + " record is locked.  Try again later.";
  std::string refusal;
  try {
    refusal = DeleteLocked(session, invoice);
  } catch (...) {
    clients.Cancel();
    throw;
  }
  refusal.empty() ? clients.Post() : clients.Cancel();
  return refusal;
}

}  // namespace company::billing
