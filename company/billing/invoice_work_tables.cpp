/*
 * Makes and removes one run's pair of work tables. Prepare removes the old files and stops when
 * another open holds one, stages each template as a ".new" copy and hard-links it into place only
 * where no file exists, then opens both tables exclusively with a single index each. Delete and
 * the destructor close the tables and remove their files unless one is held. error_ carries the
 * reason of a Failed outcome and is cleared at each Prepare.
 */
#include "company/billing/invoice_work_tables.h"

#include <filesystem>
#include <system_error>

#include "company/catalogue.h"
#include "company/file_copy.h"
#include "company/table_files.h"
#include "engine/storage/runtime.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace company::billing {

namespace fs = std::filesystem;

namespace {

// Copies the template to `target` only where no file is: a file another workstation just
// made is never replaced. False when one is there.
bool copyIfAbsent(const fs::path& source, const fs::path& target) {
  // Staging under a second name lets the hard link create the target in one step: create_hard_link
  // fails where the target already exists, so a file made meanwhile is kept.
  const fs::path staged = target.string() + ".new";
  CopyFileContents(source, staged);
  std::error_code exists;
  fs::create_hard_link(staged, target, exists);
  std::error_code ignored;
  fs::remove(staged, ignored);
  // Any error the link reports makes the result false; the staged copy is removed either way.
  return !exists;
}

}  // namespace

InvoiceWorkTables::InvoiceWorkTables(const Session& session) : InvoiceWorkTables(session, "Invoicewk", "Slipwk") {}

InvoiceWorkTables::InvoiceWorkTables(const Session& session, std::string invoiceName, std::string slipName)
    : session_(session), invoiceName_(std::move(invoiceName)), slipName_(std::move(slipName)) {}

InvoiceWorkTables::~InvoiceWorkTables() { Delete(); }

std::string InvoiceWorkTables::path(const std::string& name, const char* extension) const {
  // For example prefix "AC" and name "Slipwk" give CompanyFolder/AC_Slipwk.dbf.
  return (session_.CompanyFolder / (session_.CompanyPrefix + "_" + name + extension)).string();
}

InvoiceWorkTables::Outcome InvoiceWorkTables::Prepare() {
  error_.clear();
  // Closing first lets the removal below take files this object held from an earlier Prepare.
  invoices_.Close();
  slips_.Close();
  if (session_.CompanyFolder.empty() || session_.CompanyPrefix.empty()) {
    error_ = "No company is open.";
    return Outcome::Failed;
  }
  for (const std::string& table : {path(invoiceName_, ".dbf"), path(slipName_, ".dbf")}) {
    const TableRemoval removal = RemoveTableFiles(table);
    switch (removal.outcome) {
      case TableRemoval::Removed: break;
      // Another open holds a file: nothing more is removed or copied.
      case TableRemoval::Held: return Outcome::HeldByOther;
      case TableRemoval::Failed: error_ = "The work file " + removal.file.string() + " cannot be deleted."; return Outcome::Failed;
    }
  }
  const fs::path templates = session_.InstalledFolder / "Startfiles";
  try {
    const auto fresh = [&](const char* templateFile, const std::string& target) {
      return copyIfAbsent(os::findExisting(templates / templateFile), target);
    };
    // The slip table also needs its .dbt companion; the first false stops the remaining copies.
    if (!fresh("Invoice.dbf", path(invoiceName_, ".dbf")) || !fresh("Slip.dbf", path(slipName_, ".dbf")) ||
        !fresh("Slip.dbt", path(slipName_, ".dbt")))
      return Outcome::HeldByOther;
  } catch (const std::exception& failure) {
    error_ = failure.what();
    return Outcome::Failed;
  }
  invoices_.SetExclusive(true);
  slips_.SetExclusive(true);
  // The printing finds an invoice by its number and its lines by their invoice: no other tag.
  const bool opened = OpenScratchTable(session_, invoices_, Table::Invoice, invoiceName_, {"INV_NUMBER"}) &&
                      OpenScratchTable(session_, slips_, Table::Slip, slipName_, {"SL_INVOICE"});
  if (opened) return Outcome::Ready;
  // The sharing-violation code tells a table held by another open from other failures; ErrorCode
  // is cleared so it does not linger into later checks.
  const bool held = qn::ErrorCode == os::kSharingViolation;
  qn::ErrorCode = 0;
  invoices_.Close();
  slips_.Close();
  error_ = "The work tables could not be opened.";
  return held ? Outcome::HeldByOther : Outcome::Failed;
}

void InvoiceWorkTables::Delete() {
  invoices_.Close();
  slips_.Close();
  if (session_.CompanyFolder.empty() || session_.CompanyPrefix.empty()) return;
  for (const std::string& table : {path(invoiceName_, ".dbf"), path(slipName_, ".dbf")})
    if (RemoveTableFiles(table).outcome == TableRemoval::Held) return;  // another run's files: all of them stay
}

}  // namespace company::billing
