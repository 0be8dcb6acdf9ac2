#pragma once
// The reprint of an archived invoice: its header from ArchiveH and its printed lines from
// ArchiveD copied into work tables of the user's own ("InvoiceTemp" and "SlipTemp" + the user
// ID), so that users can reprint at the same time and a run in progress is not disturbed.
#include <memory>
#include <string>

#include "company/billing/invoice_work_tables.h"
#include "company/session.h"

namespace company::billing {

inline constexpr const char* kArchiveNotFound = "Unable to locate the archived files for this invoice.";

// The user's reprint tables; nullptr when the user ID cannot name a file.
std::unique_ptr<InvoiceWorkTables> ReprintTables(const Session& session);

// Copies invoice `number` and its lines from the archive into `work` (prepared, empty).
// Returns empty when copied, else why not: kArchiveNotFound, kWorkFilesFailed, or a search
// that found another invoice, named.
std::string CopyArchivedInvoice(const Session& session, long number, InvoiceWorkTables& work);

}  // namespace company::billing
