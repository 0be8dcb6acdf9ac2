#include "company/billing/invoice_finalize.h"

#include <algorithm>

#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_work_tables.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/label_queue.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/data/field.h"

namespace company::billing {

namespace {

constexpr int kCounterRetryMs = 1000;

long numberOf(data::DataSet& table, const char* field) { return static_cast<long>(table.FieldByName(field).AsFloat()); }

// Appends a copy of every row of `from` to `to`; `adjust` may change the copy before it is
// posted. Problems are added to `problems`.
template <class Adjust>
void copyRows(qn::TQnTable& from, qn::TQnTable& to, const FinalizeProgress& progress, std::vector<std::string>& problems,
              const char* what, Adjust adjust) {
  from.SetIndexName("");
  for (from.First(); !from.Eof(); from.Next()) {
    if (progress.step) progress.step();
    try {
      to.Append();
      if (!CopyRecord(from, to)) {
        to.Cancel();
        problems.push_back(std::string("The ") + what + " could not be written: the tables do not match.");
        return;
      }
      adjust(to);
      to.Post();
    } catch (const std::exception& error) {
      if (to.State() == data::DataSetState::Insert) to.Cancel();
      qn::ErrorCode = 0;
      problems.push_back(std::string("A row of the ") + what + " could not be written: " + error.what());
    }
  }
}

void stage(const FinalizeProgress& progress, const std::string& label, int maximum) {
  if (progress.stage) progress.stage(label, maximum);
}

}  // namespace

bool StoreNextInvoiceNumber(qn::TQnTable& track, long next) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) qn::Delay(kCounterRetryMs);
    try {
      track.First();
      if (track.Eof()) return false;
      if (!EditWaiting(track, RecordLockWaitMs, "Waiting for the next invoice number...")) continue;
      if (numberOf(track, "NEXTINV") >= next) {
        track.Cancel();
        return true;
      }
      track.FieldByName("NEXTINV").SetAsFloat(static_cast<double>(next));
      track.Post();
      return true;
    } catch (const std::exception&) {
      if (track.State() == data::DataSetState::Edit) track.Cancel();
      qn::ErrorCode = 0;
    }
  }
  return false;
}

std::string CounterNotStoredText(long next) {
  return "The next invoice number could not be stored.  Please enter " + std::to_string(next) +
         " as the next invoice number in the company preferences.";
}

FinalizeResult FinalizeInvoices(const Session& session, InvoiceGenerator& generator, InvoiceWorkTables& work, long next,
                                bool queueLabels, const FinalizeProgress& progress) {
  FinalizeResult result;
  qn::TQnTable& invoices = work.invoices();
  qn::TQnTable& lines = work.slips();
  const int invoiceRows = invoices.RecordCount(), lineRows = lines.RecordCount();

  stage(progress, "Updating Invoices...", static_cast<int>(generator.PrintedSlipCount()) + invoiceRows);
  generator.OnSlip = progress.step;
  result.problems = generator.Pass2();

  qn::TQnTable companyInvoices("TblInvoice");
  if (OpenInvoiceTable(session, companyInvoices))
    copyRows(invoices, companyInvoices, progress, result.problems, "invoices",
             [](qn::TQnTable& row) { row.FieldByName("INV_UTOTAL").SetAsCurrency(row.FieldByName("INV_OTOTAL").AsCurrency()); });
  else
    result.problems.push_back("The invoices could not be added: the Invoice table cannot be opened.");
  companyInvoices.Close();

  qn::TQnTable track("TblTrack");
  result.counterStored = OpenTrackTable(session, track) && StoreNextInvoiceNumber(track, next);
  track.Close();

  if (queueLabels) {
    stage(progress, "Adding Labels to Queue...", invoiceRows);
    qn::TQnTable labels("TblLabels"), clients("TblClient");
    if (OpenLabelsTable(session, labels) && OpenClientTable(session, clients)) {
      clients.SetIndexName("NUMBER");
      for (invoices.First(); !invoices.Eof(); invoices.Next()) {
        if (progress.step) progress.step();
        try {
          if (clients.FindKey(qn::Upper(Trim(invoices.FieldByName("INV_CLIENT").AsString())))) QueueClientLabel(labels, clients);
        } catch (const std::exception& error) {
          if (labels.State() == data::DataSetState::Insert) labels.Cancel();
          qn::ErrorCode = 0;
          result.problems.push_back("A label could not be queued: " + std::string(error.what()));
        }
      }
    } else {
      result.problems.push_back("The labels could not be queued: the Labels table cannot be opened.");
    }
  }

  stage(progress, "Archiving Invoices...", invoiceRows + lineRows);
  qn::TQnTable archiveH("TblArchiveH"), archiveD("TblArchiveD");
  if (OpenArchiveHTable(session, archiveH) && OpenArchiveDTable(session, archiveD)) {
    copyRows(invoices, archiveH, progress, result.problems, "invoice archive", [](qn::TQnTable&) {});
    copyRows(lines, archiveD, progress, result.problems, "invoice detail archive", [](qn::TQnTable&) {});
  } else {
    result.problems.push_back("The invoices could not be archived: the archive tables cannot be opened.");
  }
  return result;
}

}  // namespace company::billing
