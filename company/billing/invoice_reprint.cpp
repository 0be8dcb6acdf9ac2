/*
 * Copies one archived invoice, its header and every printed line, into a user's own pair of work
 * tables so it can be printed again. ReprintTables names those tables after the user file ID, and
 * CopyArchivedInvoice fills them once they are prepared and empty. Failures come back as a message
 * string rather than an exception, and an empty string means success.
 */
#include "company/billing/invoice_reprint.h"

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/number_search.h"
#include "company/user_files.h"
#include "engine/storage/runtime.h"
#include "platform/data/field.h"

namespace company::billing {

std::unique_ptr<InvoiceWorkTables> ReprintTables(const Session& session) {
  const std::optional<std::string> id = UserFileId(session);
  if (!id) return nullptr;
  return std::make_unique<InvoiceWorkTables>(session, "InvoiceTemp" + *id, "SlipTemp" + *id);
}

std::string CopyArchivedInvoice(const Session& session, long number, InvoiceWorkTables& work) {
  qn::TQnTable headers("TblArchiveH"), lines("TblArchiveD");
  if (!OpenArchiveHTable(session, headers) || !OpenArchiveDTable(session, lines)) return kWorkFilesFailed;
  // Cancels the appended record when CopyRecord fails, so that no half-filled record is posted to
  // the work table.
  const auto copy = [](qn::TQnTable& from, qn::TQnTable& to) {
    to.Append();
    if (!CopyRecord(from, to)) {
      to.Cancel();
      return false;
    }
    to.Post();
    return true;
  };
  try {
    headers.SetIndexName("INV_NUMBER");
    if (!FindNumber(headers, "INV_NUMBER", number, "invoice")) return kArchiveNotFound;
    if (!copy(headers, work.invoices())) return kWorkFilesFailed;
    lines.SetIndexName("SL_INVOICE");
    bool copied = true;
    // Once one copy fails, the && skips the remaining copies while the loop still runs to its end.
    ForEachWithNumber(lines, "SL_INVOICE", number, "invoice", [&] { copied = copied && copy(lines, work.slips()); });
    if (!copied) return kWorkFilesFailed;
  } catch (const NumberMismatch& mismatch) {
    return mismatch.what();
  } catch (const std::exception&) {
    // Clears the engine's shared error code before reporting the failure.
    qn::ErrorCode = 0;
    return kWorkFilesFailed;
  }
  return {};
}

}  // namespace company::billing
