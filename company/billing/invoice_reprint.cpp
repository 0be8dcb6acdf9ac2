#include "company/billing/invoice_reprint.h"

#include "company/catalogue.h"
#include "company/helpers.h"
#include "company/user_files.h"
#include "engine/storage/runtime.h"
#include "platform/data/field.h"

namespace company::billing {

std::unique_ptr<InvoiceWorkTables> ReprintTables(const Session& session) {
  const std::optional<std::string> id = UserFileId(session);
  if (!id) return nullptr;
  return std::make_unique<InvoiceWorkTables>(session, "InvoiceTemp" + *id, "SlipTemp" + *id);
}

ReprintCopy CopyArchivedInvoice(const Session& session, long number, InvoiceWorkTables& work) {
  qn::TQnTable headers("TblArchiveH"), lines("TblArchiveD");
  if (!OpenArchiveHTable(session, headers) || !OpenArchiveDTable(session, lines)) return ReprintCopy::Failed;
  const auto seek = [number](qn::TQnTable& table, const char* field) {
    table.SetIndexName(field);
    table.SetKey();
    table.FieldByName(field).SetAsFloat(static_cast<double>(number));
    return table.GotoKey();
  };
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
    if (!seek(headers, "INV_NUMBER")) return ReprintCopy::NotArchived;
    if (!copy(headers, work.invoices())) return ReprintCopy::Failed;
    if (seek(lines, "SL_INVOICE"))
      for (; !lines.Eof() && static_cast<long>(lines.FieldByName("SL_INVOICE").AsFloat()) == number; lines.Next())
        if (!copy(lines, work.slips())) return ReprintCopy::Failed;
  } catch (const std::exception&) {
    qn::ErrorCode = 0;
    return ReprintCopy::Failed;
  }
  return ReprintCopy::Copied;
}

}  // namespace company::billing
