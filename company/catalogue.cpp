#include "company/catalogue.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "company/file_copy.h"
#include "company/file_errors.h"
#include "company/layouts.h"
#include "company/passwords.h"
#include "company/table_files.h"
#include "company/transaction.h"
#include "engine/storage/dbf_format.h"
#include "engine/storage/file_names.h"
#include "engine/index/semaphore.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/os/codepage.h"
#include "platform/os/errors.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"

namespace company {

namespace fs = std::filesystem;

namespace {

constexpr int kNotATable = 210;   // the engine's "Not a dBASE data file"
constexpr int kInvalidSize = 266;  // and its "Invalid size": a record that makes no key
// How long a table that another program holds alone is waited for: it is re-creating the
// index, and whoever opens meanwhile finds the index made once it is done.
constexpr std::chrono::seconds kAloneWait{5};

CatalogueMessages& messages() {
  static CatalogueMessages installed;
  return installed;
}

void show(const std::function<void(const std::string&)>& box, const std::string& text) {
  if (box)
    box(text);
  else
    std::cerr << text << '\n';
}

void warning(const std::string& text) { show(messages().warning, text); }
void information(const std::string& text) { show(messages().information, text); }

// A number field may be N or F in a table made elsewhere.
bool sameKind(char fileType, char kind) {
  if (kind == 'F' || kind == 'S') return fileType == 'N' || fileType == 'F';
  return fileType == kind;
}

// A table whose fields are not the layout's would fail later inside a window: refuse it
// here, naming the table and the field.
bool matchesLayout(qn::TQnTable& table, const TableLayout& layout) {
  const qn::TDbfFieldProps& map = *table.FieldMap();
  for (const FieldLayout& field : layout.fields) {
    const int n = map.IndexOf(field.name);
    std::string problem;
    if (n == 0)
      problem = "the field " + field.name + " is missing";
    else if (!sameKind(map.FieldType(n), field.kind))
      problem = "the field " + field.name + " is of type " + map.FieldType(n) + ", not " +
                (field.kind == 'F' || field.kind == 'S' ? 'N' : field.kind);
    if (!problem.empty()) {
      const std::string path = table.DbfFileName();
      table.Close();
      warning("The table " + os::pathText(path) + " does not match its layout: " + problem + ".");
      return false;
    }
  }
  return true;
}

// The table component's list of the layout's tags: "NAME,F,F,KEY" and an empty FOR line each.
std::vector<std::string> tagList(const TableLayout& layout) {
  std::vector<std::string> lines;
  for (const TagLayout& tag : layout.tags) lines.insert(lines.end(), {tag.name + ",F,F," + tag.key, ""});
  return lines;
}

// Company and installation tables hold Windows-1252 text. A deleted record is gone: no
// window, count or key search may show it.
void useTable(qn::TQnTable& table, const fs::path& folder, const std::string& fileName) {
  table.Close();
  table.TableLanguage = qn::TQnTableLanguage::tlAnsi;
  table.HideDeletedRecs = true;
  table.SetTable(folder.string(), fileName);
}

// Why a table did not open, with what the user can do: a full disk is named as such, and a
// file the engine refused points at the repair.
std::string openRefusal(const fs::path& path, int code, const std::string& reason) {
  const std::string refused = "Unable to open the file: " + os::pathText(path);
  if (code == os::kDiskFull) return refused + "\n" + kDiskFullAdvice;
  if (reason.empty() || code == os::kSharingViolation) return refused;
  return refused + "\n" + reason + "\nOptions > Repair Database Files may mend it.";
}

// A table opened with its layout's tags has an index that a writer killed half way through
// left unfinished rebuilt (or, while others hold the table, repaired) by the open that
// finds it; without them such an index would refuse the open. An index that could not be
// made (others held the table) stays missing, and the table opens without it as before.
bool openAt(qn::TQnTable& table, const fs::path& folder, const std::string& fileName, bool tell,
            const TableLayout* layout = nullptr) {
  useTable(table, folder, fileName);
  const bool indexed = layout && qn::FileExist(qn::ForceExt((folder / fileName).string(), "MDX"));
  table.IndexList = indexed ? tagList(*layout) : std::vector<std::string>{};
  // Another program holding the table alone (re-creating its index) is waited for.
  std::string refused, reason;
  int code = 0;
  const bool opened = qn::Retry(kAloneWait, [&] {
    try {
      table.Open();
      return true;
    } catch (const std::exception& error) {
      code = qn::ErrorCode;
      reason = error.what();
      // A record that makes no key refused the index the open rebuilt: the error names it.
      if (code == kInvalidSize) refused = reason;
      table.Close();
      qn::ErrorCode = 0;
      return code != os::kSharingViolation;
    }
  }) && table.Active();
  if (!refused.empty())
    warning(refused);
  else if (!opened && tell)
    information(openRefusal(folder / fileName, code, reason));
  return opened;
}

// True when another program has the table open, alone or shared.
bool inUseElsewhere(const std::string& dbfPath) {
  os::File file;
  const int rc = file.open(os::findExisting(dbfPath), os::Access::ReadOnly, os::Share::DenyNone);
  return rc == os::kSharingViolation || (rc == 0 && file.heldByOthers());
}

// Re-creates a missing index with the table held alone: the engine builds the layout's tags
// as it opens the table, then the pack drops the deleted records. Two programs opening the
// table at the same instant never both repair it (one clearing the flag of, or deleting, the
// index the other is building): the second waits and finds the index made. While others keep
// the table open no index is made, and the table opens without one. An index the records
// refuse is reported with the engine's error and the table is not opened: false.
bool recreateIndex(const fs::path& folder, const std::string& fileName, const std::string& mdx,
                   const TableLayout& layout) {
  qn::TQnTable scratch("TblIndexRepair");
  scratch.IndexList = tagList(layout);
  try {
    qn::Retry(kAloneWait, [&] {
      return qn::FileExist(mdx) || RebuildIndexes(scratch, fileName, folder.string()) || !inUseElsewhere(folder / fileName);
    });
  } catch (const std::runtime_error& refused) {
    warning(refused.what());
    return false;
  }
  if (qn::FileExist(mdx)) return true;
  try {
    // Kept by others: the header must not name the missing index, or nobody could open it.
    ClearProductionIndexFlag((folder / fileName).string());
  } catch (const std::runtime_error&) {
    // Held alone by a repair that outlasted the wait: the open that follows reports the table.
  }
  return true;
}

// The files a table must have, the first one missing reported with its full path; then a
// missing index is re-created. A company that is not open has no folder: its files are
// reported missing without looking in the current folder.
bool prepare(const fs::path& folder, const std::string& base, const TableLayout& layout) {
  std::vector<std::string> required = {".dbf"};
  if (layout.hasMemo()) required.push_back(".dbt");
  for (const std::string& ext : required)
    if (folder.empty() || !qn::FileExist((folder / (base + ext)).string())) {
      warning("Missing File: " + os::pathText(folder / (base + ext)));
      return false;
    }
  const std::string mdx = (folder / (base + ".mdx")).string();
  return layout.tags.empty() || qn::FileExist(mdx) || recreateIndex(folder, base + ".dbf", mdx, layout);
}

// Completes what writers that are gone left of their transactions; false when the table
// `name` is still needed by work that could not be completed. Each reason is shown once.
bool completedFirst(const Session& session, const std::string& name) {
  std::vector<std::string> problems;
  const std::map<std::string, std::string> pending = CompleteInterruptedWork(session, problems);
  for (const std::string& problem : problems) warning(problem);
  return !pending.contains(name);
}

bool openCompanyLike(const Session& session, qn::TQnTable& table, const TableLayout& layout, const std::string& name) {
  if (!completedFirst(session, name)) return false;
  if (!prepare(session.CompanyFolder, session.CompanyPrefix + "_" + name, layout) || session.CompanyPrefix.empty())
    return false;
  return openAt(table, session.CompanyFolder, session.CompanyPrefix + "_" + name + ".dbf", true, &layout) &&
         matchesLayout(table, layout);
}

bool openCompanyLike(const Session& session, qn::TQnTable& table, Table kind, const std::string& name) {
  return openCompanyLike(session, table, Layout(kind), name);
}

// Staff and Menu are first copied from their templates when missing.
void copyTemplateWhenMissing(const Session& session, Table kind) {
  const fs::path& folder = session.InstalledFolder;
  const std::string file = Layout(kind).name + ".dbf";
  if (qn::FileExist((folder / file).string())) return;
  RemoveTableFiles(folder / file);  // an index or memo file left without its table
  CopyFileContents(os::findExisting(folder / "Startfiles" / file), folder / file);
}

// An installed table opens as a company table does, in the installed folder. A Staff table
// of the old format still holds clear passwords: they are hashed before anyone reads it.
bool openInstalledLike(const Session& session, qn::TQnTable& table, Table kind) {
  const TableLayout& layout = Layout(kind);
  const fs::path& folder = session.InstalledFolder;
  const std::string file = layout.name + ".dbf";
  const auto open = [&] { return prepare(folder, layout.name, layout) && openAt(table, folder, file, true, &layout); };
  if (!open()) return false;
  const bool upgrade = kind == Table::Staff && StaffNeedsUpgrade(table);
  table.First();  // where the check walked it
  if (upgrade) {
    table.Close();
    try {
      UpgradeStaffTable(folder, file);
    } catch (const std::exception& error) {
      qn::ErrorCode = 0;
      warning("Unable to update the file " + os::pathText(folder / file) + ": " + error.what());
      return false;
    }
    if (!open()) return false;
  }
  return matchesLayout(table, layout);
}

}  // namespace

void SetCatalogueMessages(CatalogueMessages installed) { messages() = std::move(installed); }

bool OpenCompanyTable(const Session& session, qn::TQnTable& table, const std::string& fileName) {
  if (session.CompanyPrefix.empty()) return false;
  return openAt(table, session.CompanyFolder, session.CompanyPrefix + "_" + fileName, true);
}

bool OpenInstalledTable(const Session& session, qn::TQnTable& table, const std::string& fileName) {
  for (Table kind : {Table::Staff, Table::Menu, Table::Tutorial})
    if (qn::Upper(fileName) == qn::Upper(Layout(kind).name + ".dbf")) return openInstalledLike(session, table, kind);
  return openAt(table, session.InstalledFolder, fileName, true);
}

namespace {

bool openClientTable(qn::TQnTable& table, const std::string& prefix, const fs::path& folder, bool tell) {
  Session company;
  company.CompanyFolder = folder;
  company.CompanyPrefix = prefix;
  if (!completedFirst(company, "Client")) return false;
  const TableLayout& layout = Layout(Table::Client);
  if (!prepare(folder, prefix + "_Client", layout)) return false;
  return openAt(table, folder, prefix + "_Client.dbf", tell, &layout) && matchesLayout(table, layout);
}

}  // namespace

bool OpenClientTableAt(qn::TQnTable& table, const std::string& prefix, const fs::path& folder) {
  return openClientTable(table, prefix, folder, false);
}

bool OpenClientTable(const Session& session, qn::TQnTable& table) {
  return openClientTable(table, session.CompanyPrefix, session.CompanyFolder, true);
}

bool OpenTrackTable(const Session& s, qn::TQnTable& t) { return openCompanyLike(s, t, Table::Track, "Track"); }
bool OpenSetupTable(const Session& s, qn::TQnTable& t) { return openCompanyLike(s, t, Table::Setup, "Setup"); }
bool OpenProjectTable(const Session& s, qn::TQnTable& t) { return openCompanyLike(s, t, Table::Project, "Project"); }
bool OpenPaymentHTable(const Session& s, qn::TQnTable& t) { return openCompanyLike(s, t, Table::PaymentH, "PaymentH"); }
bool OpenPaymentDTable(const Session& s, qn::TQnTable& t) { return openCompanyLike(s, t, Table::PaymentD, "PaymentD"); }
bool OpenFundTable(const Session& s, qn::TQnTable& t) { return openCompanyLike(s, t, Table::Fund, "Fund"); }
bool OpenLabelsTable(const Session& s, qn::TQnTable& t) { return openCompanyLike(s, t, Table::Labels, "Labels"); }
bool OpenStaffTable(const Session& s, qn::TQnTable& t) {
  copyTemplateWhenMissing(s, Table::Staff);
  return openInstalledLike(s, t, Table::Staff);
}
bool OpenMenuTable(const Session& s, qn::TQnTable& t) {
  copyTemplateWhenMissing(s, Table::Menu);
  return openInstalledLike(s, t, Table::Menu);
}

std::optional<Table> CompanyTableLayout(const std::string& name) {
  static const std::map<std::string, Table> families = {
      {"SLIPWK", Table::Slip}, {"ARCHIVED", Table::Slip}, {"INVOICEWK", Table::Invoice},
      {"ARCHIVEH", Table::Invoice}, {"ACTIVITYWK", Table::Activity}};
  const std::string upper = qn::Upper(name);
  if (const auto family = families.find(upper); family != families.end()) return family->second;
  for (Table kind : CompanyTables())
    if (qn::Upper(Layout(kind).name) == upper) return kind;
  return std::nullopt;
}

bool OpenCompanyTableNamed(const Session& session, qn::TQnTable& table, const std::string& name) {
  const std::optional<Table> kind = CompanyTableLayout(name);
  if (!kind) return false;
  return *kind == Table::Client ? OpenClientTable(session, table) : openCompanyLike(session, table, *kind, name);
}

bool OpenActivityLikeTable(const Session& s, qn::TQnTable& t, const std::string& name) {
  return openCompanyLike(s, t, Table::Activity, name);
}
bool OpenSlipLikeTable(const Session& s, qn::TQnTable& t, const std::string& name) {
  return openCompanyLike(s, t, Table::Slip, name);
}
bool OpenInvoiceLikeTable(const Session& s, qn::TQnTable& t, const std::string& name) {
  return openCompanyLike(s, t, Table::Invoice, name);
}
bool OpenScratchTable(const Session& session, qn::TQnTable& table, Table kind, const std::string& name,
                      const std::set<std::string>& tags) {
  TableLayout layout = Layout(kind);
  std::erase_if(layout.tags, [&](const TagLayout& tag) { return !tags.contains(tag.name); });
  return openCompanyLike(session, table, layout, name);
}
bool OpenActivityTable(const Session& s, qn::TQnTable& t) { return OpenActivityLikeTable(s, t, "Activity"); }
bool OpenActivityWkTable(const Session& s, qn::TQnTable& t) { return OpenActivityLikeTable(s, t, "ActivityWk"); }
bool OpenSlipTable(const Session& s, qn::TQnTable& t) { return OpenSlipLikeTable(s, t, "Slip"); }
bool OpenSlipwkTable(const Session& s, qn::TQnTable& t) { return OpenSlipLikeTable(s, t, "Slipwk"); }
bool OpenArchiveDTable(const Session& s, qn::TQnTable& t) { return OpenSlipLikeTable(s, t, "ArchiveD"); }
bool OpenInvoiceTable(const Session& s, qn::TQnTable& t) { return OpenInvoiceLikeTable(s, t, "Invoice"); }
bool OpenInvoicewkTable(const Session& s, qn::TQnTable& t) { return OpenInvoiceLikeTable(s, t, "Invoicewk"); }
bool OpenArchiveHTable(const Session& s, qn::TQnTable& t) { return OpenInvoiceLikeTable(s, t, "ArchiveH"); }

void ClearProductionIndexFlag(const std::string& dbfPath) {
  os::File file;
  int rc = file.open(os::findExisting(dbfPath), os::Access::ReadWrite, os::Share::DenyNone);
  std::uint64_t size = 0;
  if (rc == 0) rc = file.size(size);
  // A file shorter than a table's header is not made longer.
  if (rc == 0 && size < qn::dbf::kPrologSize) rc = kNotATable;
  // Checked while the file is held: nobody can be re-creating the index meanwhile, and one
  // made just before keeps its flag.
  const bool indexMissing = !qn::FileExist(qn::ForceExt(dbfPath, "MDX"));
  const std::uint8_t clear = 0;
  if (rc == 0 && indexMissing) rc = file.writeAt(qn::dbf::kProductionIndexFlag, {&clear, 1});
  if (const int closed = file.close(); rc == 0) rc = closed;
  if (rc != 0)
    throw std::runtime_error("Cannot clear the index flag of " + dbfPath + ": " + qn::ErrorText(static_cast<std::uint16_t>(rc)));
}

bool RebuildIndexes(qn::TQnTable& table, const std::string& fileName, const std::string& folder) {
  useTable(table, folder, fileName);
  table.SetExclusive(true);
  bool done = true;
  std::string refused;
  try {
    table.Open();
    table.Pack();
  } catch (const std::exception& error) {
    // Somebody else opened the table meanwhile: the index stays as it was. A key the records
    // refuse is the user's to mend: the engine's error names the record. A full disk is
    // named as such: a table without its index would fail later inside a window.
    if (qn::ErrorCode == kInvalidSize) refused = error.what();
    if (qn::ErrorCode == os::kDiskFull) refused = openRefusal(fs::path(folder) / fileName, os::kDiskFull, error.what());
    qn::ErrorCode = 0;
    done = false;
  }
  table.Close();
  table.SetExclusive(false);
  if (!refused.empty()) throw std::runtime_error(refused);
  return done;
}

}  // namespace company
