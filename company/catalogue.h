#pragma once
// The table catalogue: one opener per table. An opener checks that the table's files exist,
// re-creates a missing production index from the table's tags (layouts.h), opens the table
// on the open company's folder or on the installed folder, and refuses a table whose fields
// do not match its layout. It returns true when the table is open; on false the component
// is closed and the opener has shown why (except where noted).
//
// An index is only re-created while nobody else holds the table: when another user has it
// open the tag additions are refused and the table opens without its index.
//
// Before a company table opens, the work of writers that died inside a transaction is
// completed (transaction.h); a table such work still needs is refused, with the reason.
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "company/layouts.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"

namespace company {

// How the catalogue shows its boxes; the program installs its message boxes, tests record.
// Without them the texts go to stderr.
struct CatalogueMessages {
  std::function<void(const std::string& text)> warning;
  std::function<void(const std::string& text)> information;
};
void SetCatalogueMessages(CatalogueMessages messages);

// Opens CompanyFolder / (CompanyPrefix + "_" + fileName) ("Slip.dbf"). False at once, without
// a message, when no company is open.
bool OpenCompanyTable(const Session& session, qn::TQnTable& table, const std::string& fileName);
// The layout family of the company table `name` ("Slip", "ArchiveH", "Track"); none when the
// name is no company table.
std::optional<Table> CompanyTableLayout(const std::string& name);
// Opens the company table `name` with its family's layout and tags.
bool OpenCompanyTableNamed(const Session& session, qn::TQnTable& table, const std::string& name);

// Opens InstalledFolder / fileName; the installed folder's own tables (Staff, Menu, Tutorial)
// open with their layouts' tags, as the company tables do.
bool OpenInstalledTable(const Session& session, qn::TQnTable& table, const std::string& fileName);
// The Client table of any company (prefix and folder); an open failure returns false without
// a message.
bool OpenClientTableAt(qn::TQnTable& table, const std::string& prefix, const std::filesystem::path& folder);

bool OpenClientTable(const Session& session, qn::TQnTable& table);
bool OpenTrackTable(const Session& session, qn::TQnTable& table);
bool OpenSetupTable(const Session& session, qn::TQnTable& table);
bool OpenProjectTable(const Session& session, qn::TQnTable& table);
bool OpenPaymentHTable(const Session& session, qn::TQnTable& table);
bool OpenPaymentDTable(const Session& session, qn::TQnTable& table);
bool OpenFundTable(const Session& session, qn::TQnTable& table);
bool OpenLabelsTable(const Session& session, qn::TQnTable& table);
// Staff and Menu live in the installed folder; a missing one is first copied from its
// template in "Startfiles/" (a failed copy throws FileCopyError).
bool OpenStaffTable(const Session& session, qn::TQnTable& table);
bool OpenMenuTable(const Session& session, qn::TQnTable& table);

// The three families: `name` is the table's name without prefix and extension ("Slip",
// "Slipwk", "ArchiveD", "000_Slipwk", "SlipTemp000"); each has its family's layout and tags.
bool OpenActivityLikeTable(const Session& session, qn::TQnTable& table, const std::string& name);
bool OpenSlipLikeTable(const Session& session, qn::TQnTable& table, const std::string& name);
bool OpenInvoiceLikeTable(const Session& session, qn::TQnTable& table, const std::string& name);
// A scratch table of the family `kind` (one run's own, held alone) with only the family's
// tags named in `tags`: the others would cost every write and nobody reads them.
bool OpenScratchTable(const Session& session, qn::TQnTable& table, Table kind, const std::string& name,
                      const std::set<std::string>& tags);
bool OpenActivityTable(const Session& session, qn::TQnTable& table);
bool OpenActivityWkTable(const Session& session, qn::TQnTable& table);
bool OpenSlipTable(const Session& session, qn::TQnTable& table);
bool OpenSlipwkTable(const Session& session, qn::TQnTable& table);
bool OpenArchiveDTable(const Session& session, qn::TQnTable& table);
bool OpenInvoiceTable(const Session& session, qn::TQnTable& table);
bool OpenInvoicewkTable(const Session& session, qn::TQnTable& table);
bool OpenArchiveHTable(const Session& session, qn::TQnTable& table);

// The two steps of re-creating an index. ClearProductionIndexFlag writes a 0 into header
// byte 28 of the .dbf unless the index file exists by then (throws std::runtime_error when
// it cannot). RebuildIndexes opens the table exclusively and packs it, which rebuilds every
// tag (and builds the tags of the table's IndexList when its index file is missing); false,
// with the index as it was, when the table cannot be had alone; a record that makes no key
// throws std::runtime_error with the engine's error, which names it, and a full disk one
// that says so.
void ClearProductionIndexFlag(const std::string& dbfPath);
bool RebuildIndexes(qn::TQnTable& table, const std::string& fileName, const std::string& folder);

}  // namespace company
