#include "company/billing/invoice_finalize.h"

#include <algorithm>
#include <set>

#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_work_tables.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/label_queue.h"
#include "company/transaction.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/data/field.h"

namespace company::billing {

namespace {

long numberOf(data::DataSet& table, const char* field) { return static_cast<long>(table.FieldByName(field).AsFloat()); }

// Stages a copy of every row of `from` appended to `to`; `adjust` may change the copy first.
template <class Adjust>
void stageCopies(qn::TQnTable& from, qn::TQnTable& to, Transaction& transaction, const FinalizeProgress& progress,
                 Adjust adjust) {
  from.SetIndexName("");
  for (from.First(); !from.Eof(); from.Next()) {
    if (progress.step) progress.step();
    if (from.RecordDeleted()) continue;  // taken off after printing
    to.Append();
    if (!CopyRecord(from, to)) {
      to.Cancel();
      throw TransactionRefused("The work tables do not match the " + to.Name() + " table.");
    }
    adjust(to);
    transaction.StageAppend(to);
  }
}

void stage(const FinalizeProgress& progress, const std::string& label, int maximum) {
  if (progress.stage) progress.stage(label, maximum);
}

// NEXTINV becomes `next` unless it is higher already.
void stageNextInvoiceNumber(Transaction& transaction, qn::TQnTable& track, long next) {
  track.First();
  if (track.Eof()) throw TransactionRefused("The Track table has no counter record.");
  if (!transaction.Lock(track, "Waiting for the next invoice number..."))
    throw TransactionRefused("The next invoice number is in use by another user.");
  if (numberOf(track, "NEXTINV") >= next) return;
  track.Edit();
  track.FieldByName("NEXTINV").SetAsFloat(static_cast<double>(next));
  transaction.StageEdit(track);
}

// Each invoiced client once in the label queue.
void stageLabels(const Session& session, Transaction& transaction, qn::TQnTable& invoices, const FinalizeProgress& progress) {
  qn::TQnTable labels("TblLabels"), clients("TblClient");
  if (!OpenLabelsTable(session, labels) || !OpenClientTable(session, clients))
    throw TransactionRefused("The Labels or Client table cannot be opened.");
  clients.SetIndexName("NUMBER");
  std::set<std::string> queued;
  for (invoices.First(); !invoices.Eof(); invoices.Next()) {
    if (progress.step) progress.step();
    const std::string id = qn::Upper(Trim(invoices.FieldByName("INV_CLIENT").AsString()));
    if (queued.insert(id).second && clients.FindKey(id))
      QueueClientLabel(labels, clients, nullptr, [&](qn::TQnTable& row) { transaction.StageAppend(row); });
  }
}

}  // namespace

FinalizeResult FinalizeInvoices(const Session& session, InvoiceGenerator& generator, InvoiceWorkTables& work, long next,
                                bool queueLabels, const FinalizeProgress& progress) {
  FinalizeResult result;
  qn::TQnTable& invoices = work.invoices();
  qn::TQnTable& lines = work.slips();
  const int invoiceRows = invoices.RecordCount(), lineRows = lines.RecordCount();
  Transaction transaction(session, "invoice finalize");
  try {
    stage(progress, "Updating Invoices...", static_cast<int>(generator.PrintedSlipCount()) + invoiceRows);
    generator.OnSlip = progress.step;
    result.problems = generator.Pass2(transaction);
    generator.OnSlip = nullptr;
    for (long changed : generator.TakeOffUnbilled(work))
      result.problems.push_back("Invoice " + std::to_string(changed) +
                                " no longer holds the slips above and differs from its printed copy: reprint it.");

    qn::TQnTable companyInvoices("TblInvoice"), track("TblTrack"), archiveH("TblArchiveH"), archiveD("TblArchiveD");
    if (!OpenInvoiceTable(session, companyInvoices) || !OpenTrackTable(session, track) ||
        !OpenArchiveHTable(session, archiveH) || !OpenArchiveDTable(session, archiveD))
      throw TransactionRefused("The company's invoice tables cannot be opened.");
    stageCopies(invoices, companyInvoices, transaction, progress, [](qn::TQnTable& row) {
      row.FieldByName("INV_UTOTAL").SetAsCurrency(row.FieldByName("INV_OTOTAL").AsCurrency());
    });
    stageNextInvoiceNumber(transaction, track, next);
    if (queueLabels) {
      stage(progress, "Adding Labels to Queue...", invoiceRows);
      stageLabels(session, transaction, invoices, progress);
    }
    stage(progress, "Archiving Invoices...", invoiceRows + lineRows);
    stageCopies(invoices, archiveH, transaction, progress, [](qn::TQnTable&) {});
    stageCopies(lines, archiveD, transaction, progress, [](qn::TQnTable&) {});

    stage(progress, "Saving the Invoices...", 0);
    const std::vector<std::string> left = transaction.Commit();
    result.problems.insert(result.problems.end(), left.begin(), left.end());
    result.finalized = true;
  } catch (const TransactionIncomplete& error) {
    result.finalized = true;
    result.problems.push_back(error.what());
  } catch (const std::exception& error) {
    qn::ErrorCode = 0;
    generator.OnSlip = nullptr;
    return {false, 0, 0, {std::string("The invoices were not finalized: ") + error.what()}};
  }
  invoices.SetIndexName("");
  for (invoices.First(); !invoices.Eof(); invoices.Next()) {
    if (invoices.RecordDeleted()) continue;
    const long number = numberOf(invoices, "INV_NUMBER");
    result.firstInvoice = result.firstInvoice == 0 ? number : std::min(result.firstInvoice, number);
    result.lastInvoice = std::max(result.lastInvoice, number);
  }
  return result;
}

}  // namespace company::billing
