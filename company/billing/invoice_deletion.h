#pragma once
// The deletion of an invoice that reverses its posting: its slips go back to Ready to Bill,
// its projects' billed hours and charges come down, and its archived copy goes.
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company::billing {

inline constexpr const char* kInvoicePaid =
    "Payments have already been applied to this invoice.  This invoice cannot be deleted.";
inline constexpr const char* kDeleteInvoiceQuestion =
    "This option will delete the current invoice and reverse the posting that resulted when the invoice was "
    "created.  Are you sure you want to delete this invoice?";

// Deletes invoice `invoice` of the client `clients` stands on; one with payments applied
// (its unpaid amount differs from its total) is refused with kInvoicePaid. One transaction:
// the client record, the invoice, its slips, their projects and the archived copy are locked
// first; when one cannot be had nothing changes and the result says which is in use. Payment
// lines, funds and the invoice counter are not touched. The client's lock is given back in
// every case, its record posted when the deletion ran. Returns empty when the invoice was
// deleted; an apply the disk cut short raises TransactionIncomplete (the next open of the
// tables completes it).
std::string DeleteInvoiceReversing(const Session& session, qn::TQnTable& clients, long invoice);

}  // namespace company::billing
