#pragma once
// The two work tables an invoice run builds its invoices in (Invoice and Slip layouts), made
// afresh from the installed folder's templates and held through the engine's exclusive open
// for as long as this object keeps them, indexed only by what the printing seeks (INV_NUMBER,
// SL_INVOICE). The company's run tables ("Invoicewk", "Slipwk")
// keep a second workstation from running invoices at the same time; a reprint uses copies of
// its own per user ("InvoiceTemp" and "SlipTemp" + the user ID).
//
// A work file that another open holds is never deleted or copied over: each file is taken
// alone before it is deleted, and a new one is only created where none exists, so a run that
// holds its tables can never lose them to a second workstation starting.
#include <optional>
#include <string>

#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company::billing {

inline constexpr const char* kAnotherUserPrinting = "Another user is currently printing invoices.  Please retry later.";
inline constexpr const char* kWorkFilesFailed = "An error occurred creating the temporary invoice files.";

class InvoiceWorkTables {
 public:
  enum class Outcome { Ready, HeldByOther, Failed };

  // The company's run tables.
  explicit InvoiceWorkTables(const Session& session);
  // Tables of other names (without the company prefix and extension).
  InvoiceWorkTables(const Session& session, std::string invoiceName, std::string slipName);
  // Closes and deletes the files (what another open holds is left).
  ~InvoiceWorkTables();
  InvoiceWorkTables(const InvoiceWorkTables&) = delete;
  InvoiceWorkTables& operator=(const InvoiceWorkTables&) = delete;

  // Deletes this company's old work files, copies the templates and opens both tables
  // exclusively. HeldByOther when another open has one of them; Failed for anything else
  // (the reason in error()).
  Outcome Prepare();
  // Closes both tables and deletes their files that nobody else holds.
  void Delete();

  qn::TQnTable& invoices() { return invoices_; }
  qn::TQnTable& slips() { return slips_; }
  const std::string& error() const { return error_; }

 private:
  std::string path(const std::string& name, const char* extension) const;

  const Session& session_;
  std::string invoiceName_, slipName_;
  qn::TQnTable invoices_{"TblInvoicewk"}, slips_{"TblSlipwk"};
  std::string error_;
};

}  // namespace company::billing
