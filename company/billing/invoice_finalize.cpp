#include "company/billing/invoice_finalize.h"

#include <algorithm>
#include <set>
#include <utility>

#include "company/billing/invoice_generator.h"
#include "company/billing/invoice_work_tables.h"
#include "company/billing/records_by_number.h"
#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/label_queue.h"
#include "company/transaction.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "engine/storage/work_area.h"
#include "platform/data/field.h"

namespace company::billing {

std::size_t FinalizeBatchSlips = 2048;

namespace {

long numberOf(data::DataSet& table, const char* field) { return static_cast<long>(table.FieldByName(field).AsFloat()); }

void stage(const FinalizeProgress& progress, const std::string& label, int maximum) {
  if (progress.stage) progress.stage(label, maximum);
}

void step(const FinalizeProgress& progress) {
  if (progress.step) progress.step();
}

// Calls `visit` on each live row of a work table from record `row` on while its `field` is
// at most `last` (pass 1 writes the rows in the order of their invoices); returns the
// record after them. Rows taken off after printing are passed over.
template <class Visit>
int eachRowUpTo(qn::TQnTable& rows, const char* field, long last, int row, Visit visit) {
  rows.SetIndexName("");
  const data::Field& number = rows.FieldByName(field);
  RecordsByNumber records(rows);
  for (; records.Read(row) && static_cast<long>(number.AsFloat()) <= last; ++row)
    if (!rows.RecordDeleted()) visit();
  return row;
}

// True when a live row of the work table `invoices` is invoice `number`.
bool holdsInvoice(qn::TQnTable& invoices, long number) {
  bool found = false;
  eachRowUpTo(invoices, "INV_NUMBER", number, 1, [&] { found = found || numberOf(invoices, "INV_NUMBER") == number; });
  return found;
}

// What the batches of a run carry from one to the next.
struct Targets {
  std::set<std::string> queued;     // clients this run queued for labels
  int invoiceRow = 1, lineRow = 1;  // the first work rows of the next batch
};

// The open tables (work areas) a batch needs besides the run's: the transaction opens a table
// of each company table it writes (Slip, Project, Invoice, Track, ArchiveH, ArchiveD and, with
// labels, Labels) and a second of each it locks records of (Slip, Project, Track); the batch
// holds the Track table and, a stage at a time, the table it appends to (and Client with
// Labels, before the archive's tables are open).
int tablesNeeded(bool queueLabels) { return (queueLabels ? 7 : 6) + 3 + 2; }

int freeTables() {
  return static_cast<int>(std::count(qn::WorkAreas.begin() + 1, qn::WorkAreas.begin() + 1 + qn::kCallerAreas, nullptr));
}

// A company table the batch appends to, open while one stage fills it: the transaction
// writes it through a table of its own.
void openTarget(const Session& session, qn::TQnTable& table, bool (*open)(const Session&, qn::TQnTable&)) {
  if (!open(session, table)) throw TransactionRefused("The company's invoice tables cannot be opened.");
}

// The stored fields of a company table, each with the field of a work table whose current
// row gives its value: matched by name once per table, not per row.
class Copy {
 public:
  Copy(qn::TQnTable& from, qn::TQnTable& to) : to_(to) {
    for (int i = 0; i < to.FieldCount(); ++i) {
      const data::Field& field = to.Fields(i);
      if (field.Kind() != data::FieldKind::Data) continue;
      const data::Field* source = from.FindField(field.FieldName());
      if (!source) throw TransactionRefused("The work tables do not match the " + to.Name() + " table.");
      columns_.emplace_back(source, field.FieldName());
    }
  }

  // Stages an append to the company table of the work table's current row; `adjust` may
  // change the values first. Neither table moves.
  template <class Adjust>
  void stage(Transaction& transaction, Adjust adjust) const {
    std::vector<FieldValue> values;
    values.reserve(columns_.size());
    for (const auto& [source, name] : columns_) {
      // A memo is read once, not first asked whether it is null: the append takes an empty
      // text as none.
      if (source->DataType() == data::FieldType::Memo)
        values.push_back({name, FieldValue::Kind::Text, source->AsString()});
      else
        values.push_back(ReadFieldValue(*source)), values.back().field = name;
    }
    adjust(values);
    transaction.StageAppend(to_, std::move(values));
  }
  void stage(Transaction& transaction) const {
    stage(transaction, [](std::vector<FieldValue>&) {});
  }

 private:
  qn::TQnTable& to_;
  std::vector<std::pair<const data::Field*, std::string>> columns_;
};

// NEXTINV becomes `next` unless it is higher already.
void stageNextInvoiceNumber(Transaction& transaction, qn::TQnTable& track, long next) {
  track.First();
  if (track.Eof()) throw TransactionRefused("The Track table has no counter record.");
  if (!transaction.Lock(track, "Waiting for the next invoice number..."))
    throw TransactionRefused("The next invoice number is in use by another user.");
  track.Refresh();  // as the last holder of the lock left it
  if (numberOf(track, "NEXTINV") >= next) return;
  track.Edit();
  track.FieldByName("NEXTINV").SetAsFloat(static_cast<double>(next));
  transaction.StageEdit(track);
}

// Stages everything one batch finalizes: its slips billed, its invoices appended with
// NEXTINV above them, its clients queued for labels and its invoices archived. Returns the
// slips left out, with the invoices that changed for it. `track` outlives the transaction,
// which locks its record.
std::vector<std::string> stageBatch(const Session& session, Transaction& transaction, qn::TQnTable& track,
                                    InvoiceGenerator& generator, InvoiceWorkTables& work,
                                    const InvoiceGenerator::Batch& batch, long next, bool queueLabels, Targets& targets,
                                    const FinalizeProgress& progress) {
  qn::TQnTable& invoices = work.invoices();
  qn::TQnTable& lines = work.slips();
  const long last = batch.lastInvoice;
  const int slips = static_cast<int>(batch.end - batch.begin), invoiceRows = static_cast<int>(last - batch.firstInvoice + 1);
  stage(progress, "Updating Invoices...", slips + invoiceRows);
  std::vector<std::string> problems = generator.Pass2(transaction, batch);
  for (long changed : generator.TakeOffUnbilled(work, batch))
    problems.push_back("Invoice " + std::to_string(changed) +
                       (holdsInvoice(invoices, changed)
                            ? " no longer holds the slips above and differs from its printed copy: reprint it."
                            : " was not written: it held only the slips above.  Discard its printed copy; the next "
                              "run of the invoices bills those slips."));

  const auto eachInvoice = [&](auto visit) {
    return eachRowUpTo(invoices, "INV_NUMBER", last, targets.invoiceRow, [&] {
      step(progress);
      visit();
    });
  };
  {
    qn::TQnTable company("TblInvoice");
    openTarget(session, company, OpenInvoiceTable);
    const Copy copy(invoices, company);
    eachInvoice([&] {
      // Its whole total is unpaid.
      copy.stage(transaction, [](std::vector<FieldValue>& row) {
        double total = 0;
        for (const FieldValue& value : row)
          if (value.field == "INV_OTOTAL") total = value.number;
        for (FieldValue& value : row)
          if (value.field == "INV_UTOTAL") value = {value.field, FieldValue::Kind::Number, {}, total};
      });
    });
  }
  stageNextInvoiceNumber(transaction, track, std::max(last + 1, batch.end == generator.PrintedSlipCount() ? next : 0));
  if (queueLabels) {
    stage(progress, "Adding Labels to Queue...", invoiceRows);
    qn::TQnTable labels("TblLabels"), clients("TblClient");
    openTarget(session, labels, OpenLabelsTable);
    openTarget(session, clients, OpenClientTable);
    clients.SetIndexName("NUMBER");
    eachInvoice([&] {
      const std::string id = qn::Upper(Trim(invoices.FieldByName("INV_CLIENT").AsString()));
      if (targets.queued.insert(id).second && clients.FindKey(id))
        QueueClientLabel(labels, clients, nullptr, [&](qn::TQnTable& row) { transaction.StageAppend(row); });
    });
  }
  stage(progress, "Archiving Invoices...", invoiceRows + slips);
  {
    qn::TQnTable archive("TblArchiveH");
    openTarget(session, archive, OpenArchiveHTable);
    const Copy copy(invoices, archive);
    targets.invoiceRow = eachInvoice([&] { copy.stage(transaction); });
  }
  qn::TQnTable archive("TblArchiveD");
  openTarget(session, archive, OpenArchiveDTable);
  const Copy copy(lines, archive);
  targets.lineRow = eachRowUpTo(lines, "SL_INVOICE", last, targets.lineRow, [&] {
    step(progress);
    copy.stage(transaction);
  });
  return problems;
}

}  // namespace

FinalizeResult FinalizeInvoices(const Session& session, InvoiceGenerator& generator, InvoiceWorkTables& work, long next,
                                bool queueLabels, const FinalizeProgress& progress) {
  const auto refused = [](const std::string& why) {
    return FinalizeResult{false, 0, 0, {"The invoices were not finalized: " + why}};
  };
  Targets targets;
  // Batch by batch, each one transaction: a run cut short holds whole batches, and the
  // next run of the invoices finds the rest of its slips ready and numbers them after them.
  FinalizeResult result;
  const std::vector<InvoiceGenerator::Batch> batches = generator.Batches(FinalizeBatchSlips);
  std::size_t done = 0;
  // The printed invoices of the batches from `from` on, which the user must run again.
  const auto notFinalized = [&](std::size_t from, const std::string& why) {
    if (from == batches.size()) return;
    result.problems.push_back("Invoices " + std::to_string(batches[from].firstInvoice) + " to " +
                              std::to_string(batches.back().lastInvoice) + " were not finalized" + why +
                              "  Run the invoices again to finalize them.");
  };
  generator.OnSlip = progress.step;
  for (const InvoiceGenerator::Batch& batch : batches) {
    try {
      // Short of open tables, an open part way through would refuse the batch naming a table:
      // it is refused before it opens any, saying what to do.
      if (freeTables() < tablesNeeded(queueLabels)) throw TransactionRefused(kCloseOtherWindows);
      qn::TQnTable track("TblTrack");
      openTarget(session, track, OpenTrackTable);
      Transaction transaction(session, "invoice finalize");
      std::vector<std::string> problems =
          stageBatch(session, transaction, track, generator, work, batch, next, queueLabels, targets, progress);
      stage(progress, "Saving the Invoices...", 0);
      const std::vector<std::string> left = transaction.Commit();
      problems.insert(problems.end(), left.begin(), left.end());
      result.problems.insert(result.problems.end(), problems.begin(), problems.end());
      ++done;
    } catch (const TransactionIncomplete& error) {
      ++done;
      result.problems.push_back(error.what());
      notFinalized(done, ".");
      break;
    } catch (const std::exception& error) {
      qn::ErrorCode = 0;
      if (done == 0) {
        generator.OnSlip = nullptr;
        return refused(error.what());
      }
      notFinalized(done, std::string(": ") + error.what());
      break;
    }
  }
  generator.OnSlip = nullptr;
  if (done == 0) return result;
  eachRowUpTo(work.invoices(), "INV_NUMBER", batches[done - 1].lastInvoice, 1, [&] {
    const long number = numberOf(work.invoices(), "INV_NUMBER");
    result.firstInvoice = result.firstInvoice == 0 ? number : std::min(result.firstInvoice, number);
    result.lastInvoice = std::max(result.lastInvoice, number);
  });
  // Every invoice of the run may have lost all its slips: then none was finalized.
  result.finalized = result.firstInvoice != 0;
  return result;
}

}  // namespace company::billing
